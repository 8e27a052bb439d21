#include "port_overview.h"

#include <algorithm>

namespace korvel::serial {

namespace {

const PresentPort* Find(const std::vector<PresentPort>& present, const std::string& device) {
    const auto found = std::find_if(present.begin(), present.end(),
                                    [&](const PresentPort& port) { return port.device == device; });
    return found != present.end() ? &*found : nullptr;
}

bool Chosen(const std::vector<PortChoice>& choices, const std::string& device) {
    return std::any_of(choices.begin(), choices.end(),
                       [&](const PortChoice& choice) { return choice.device == device; });
}

// "FT232R USB UART, používá ho program screen", as much as is known.
std::string Words(const PresentPort& port) {
    std::string text = port.description;
    if (!port.holder.empty()) {
        text += (text.empty() ? "" : ", ") + ("používá ho program " + port.holder);
    }
    return text;
}

std::string ChoiceLine(int number, const PortChoice& choice,
                       const std::vector<PresentPort>& present) {
    const std::string com = "COM" + std::to_string(number);
    std::string line = com + " → ";
    if (!choice.setting.empty()) {
        return line + "RS232_" + com + "=" + choice.setting + " neoznačuje žádný port";
    }
    const PresentPort* port = choice.device.empty() ? nullptr : Find(present, choice.device);
    if (port == nullptr) {
        // A device the user named is named back (a pseudo-terminal, say), with a word when it is
        // not there; a number the rule found nothing for is simply empty.
        if (!choice.chosen) {
            return line + "(nic)";
        }
        return line + choice.device + (choice.exists ? "" : " (není připojen)");
    }
    const std::string words = Words(*port);
    return line + port->device + (words.empty() ? "" : ": " + words);
}

// The first port number, from 1 up, after `after`, that opens nothing now: the one to suggest
// for a port that no number opens. 0 when every number opens something.
int FreeNumber(const std::vector<PortChoice>& choices, const std::vector<PresentPort>& present,
               int after) {
    for (int number = after + 1; number <= static_cast<int>(choices.size()); ++number) {
        const PortChoice& choice = choices[static_cast<std::size_t>(number - 1)];
        if (choice.device.empty() || (Find(present, choice.device) == nullptr && !choice.exists)) {
            return number;
        }
    }
    return 0;
}

}  // namespace

std::string PortOverview(const std::vector<PortChoice>& choices,
                         const std::vector<PresentPort>& present) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        text += (i == 0 ? "" : "\n") + ChoiceLine(static_cast<int>(i + 1), choices[i], present);
    }
    std::string others;
    int suggested = 0;  // the number suggested last; -1 once none is left
    for (const PresentPort& port : present) {
        if (Chosen(choices, port.device)) {
            continue;
        }
        others += (others.empty() ? "" : "; ") + port.device;
        if (const std::string words = Words(port); !words.empty()) {
            others += " – " + words;
        }
        if (suggested >= 0) {
            suggested = FreeNumber(choices, present, suggested);
        }
        if (suggested > 0) {
            others += " (nastavte RS232_COM" + std::to_string(suggested) + "=" + port.device + ")";
        } else {
            suggested = -1;
        }
    }
    if (!others.empty()) {
        text += "\nDalší porty: " + others;
    }
    return text;
}

}  // namespace korvel::serial
