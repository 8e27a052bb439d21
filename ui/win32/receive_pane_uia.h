#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <uiautomationcore.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "display_store.h"

namespace korvel::ui {

// What the receive pane's UI Automation provider asks the pane: its text, caret, selection and
// view, all as the core's character offsets (ReceiveTextModel).
class ReceivePaneUiaHost {
public:
    virtual const core::DisplayStore& Store() const = 0;
    virtual std::size_t Caret() const = 0;
    // [begin, end); begin == end == Caret() when nothing is selected.
    virtual std::pair<std::size_t, std::size_t> Selection() const = 0;
    // Selects [begin, end) with the caret at the end, as the mouse would.
    virtual void Select(std::size_t begin, std::size_t end) = 0;
    // The lines in view: the first one and how many.
    virtual std::pair<std::size_t, std::size_t> VisibleLines() const = 0;
    // The offset nearest a point of the pane's client area.
    virtual std::size_t OffsetAt(int x, int y) = 0;
    // Where [begin, end) is drawn in the pane's client area: a rectangle for each of its lines in
    // view, held to the pane, none when it is out of view, and the caret's for an empty range.
    virtual std::vector<RECT> TextRectangles(std::size_t begin, std::size_t end) = 0;
    // Scrolls so that `offset` is in view, its line at the top or at the bottom when it was not;
    // nothing moves when it is in view.
    virtual void ScrollIntoView(std::size_t offset, bool toTop) = 0;

protected:
    ~ReceivePaneUiaHost() = default;
};

class ReceivePaneProvider;

// The receive pane for UI Automation (Narrator and other readers of Windows 10 and later): a
// read-only document named "Čtení z PICAXE" with the text pattern (the whole text, ranges by
// character, word and line, the selection and the caret, where a range is on the screen, so that
// a magnifier and a reader's highlight follow the text, scrolling a range into view, and searching
// a range for text) and a read-only value, the newest text as MSAA gives it. uiautomationcore.dll
// is loaded from the system folder at run time; where it or a routine is missing, the pane answers
// MSAA alone.
//
// The pane owns one provider for its life. Readers may hold it and its ranges longer: when the pane
// goes, the provider is disconnected and every call answers UIA_E_ELEMENTNOTAVAILABLE.
class ReceivePaneUia {
public:
    ReceivePaneUia(HWND pane, ReceivePaneUiaHost& host);
    ~ReceivePaneUia();
    ReceivePaneUia(const ReceivePaneUia&) = delete;
    ReceivePaneUia& operator=(const ReceivePaneUia&) = delete;

    // WM_GETOBJECT: the answer for UiaRootObjectId, nothing for any other object.
    std::optional<LRESULT> Answer(WPARAM wParam, LPARAM lParam);
    // WM_DESTROY: readers let go of the provider, which answers nothing from now on.
    void Disconnect();
    // Text arrived or the pane was cleared: the text-changed event, when a reader listens.
    void TextChanged();

    // The provider with a reference for the caller, as a reader gets it; null once disconnected.
    IRawElementProviderSimple* Provider() const;

    // WM_GETOBJECT's object id is a 32-bit value, which a 64-bit lParam may carry sign-extended or
    // not.
    static bool IsRootObjectId(LPARAM lParam);

private:
    HWND pane_;
    ReceivePaneProvider* provider_;
};

}  // namespace korvel::ui
