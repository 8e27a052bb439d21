#pragma once

#include <string_view>

namespace korvel::core {

// What the window tells the user, once, when the receive pane has reached its ceiling
// (PollResult::filled). UTF-8.
inline constexpr std::string_view kPaneFullTitle = "Okno čtení je plné";
inline constexpr std::string_view kPaneFullText =
    "Okno čtení je plné a další přijatá data se do něj nenačítají; čekají v systému. "
    "Uložte je tlačítkem „ULOŽIT ČTENÍ Z PICAXE“ a smažte tlačítkem „Smazat čtení“, "
    "příjem pak pokračuje.";

}  // namespace korvel::core
