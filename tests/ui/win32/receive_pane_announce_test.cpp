#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "display_store.h"
#include "line_announcer.h"
#include "receive_pane.h"
#include "uia_notification.h"

namespace korvel::ui {
namespace {

// One call of the notification routine as a reader would receive it.
struct Call {
    bool provider = false;
    int kind = 0;
    int processing = 0;
    std::u16string text;
    std::u16string activity;
};
std::vector<Call> calls;

std::u16string FromBstr(BSTR text) {
    return text == nullptr
               ? std::u16string()
               : std::u16string(reinterpret_cast<const char16_t*>(text), SysStringLen(text));
}

// Stands in for the system's UiaRaiseNotificationEvent, which Wine lacks.
HRESULT WINAPI Record(IRawElementProviderSimple* provider, int kind, int processing,
                      BSTR displayString, BSTR activityId) {
    calls.push_back(
        {provider != nullptr, kind, processing, FromBstr(displayString), FromBstr(activityId)});
    return S_OK;
}

constexpr DWORD kIntervalMs = static_cast<DWORD>(core::LineAnnouncer::kInterval.count());

// Runs the thread's messages (the pane's timers among them) until `done`, or for at most 20 s.
bool PumpUntil(const std::function<bool()>& done) {
    const ULONGLONG end = GetTickCount64() + 20000;
    while (!done() && GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
    return done();
}

void PumpFor(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    PumpUntil([end] { return GetTickCount64() >= end; });
}

// A shown receive pane with the focus, its notifications recorded.
class ReceivePaneAnnounceTest : public testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        replaced_ = ReplaceNotificationRoutine(&Record);
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(ReceivePane::Register(GetModuleHandleW(nullptr)));
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400,
                                  300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        pane_ = ReceivePane::Create(parent_, 1, store_);
        ASSERT_NE(pane_, nullptr);
        MoveWindow(pane_->Handle(), 0, 0, 300, 200, FALSE);
        SetForegroundWindow(parent_);
        SetFocus(pane_->Handle());
        ASSERT_EQ(GetFocus(), pane_->Handle());
    }
    void TearDown() override {
        if (parent_ != nullptr) {
            DestroyWindow(parent_);
        }
        ReplaceNotificationRoutine(replaced_);
        CoUninitialize();
    }

    void Receive(const std::string& bytes) {
        store_.Append(bytes);
        pane_->ContentAppended(false);
    }

    core::DisplayStore store_;
    HWND parent_ = nullptr;
    ReceivePane* pane_ = nullptr;
    RaiseNotificationEvent replaced_ = nullptr;
};

TEST_F(ReceivePaneAnnounceTest, EachCompleteLineIsSpokenWithItsText) {
    // cp1250 as the device sends it, and what the reader is given.
    const struct {
        const char* bytes;
        std::u16string spoken;
    } lines[] = {
        {"Teplota 21\r\n", u"Teplota 21"},
        {"\xC8ten\xED z PICAXE\r\n", u"Čtení z PICAXE"},
        {"konec\r\n", u"konec"},
    };
    for (const auto& line : lines) {
        const std::size_t before = calls.size();
        Receive(line.bytes);
        ASSERT_TRUE(PumpUntil([before] { return calls.size() > before; })) << line.bytes;
        ASSERT_EQ(calls.size(), before + 1);
        const Call& call = calls.back();
        EXPECT_EQ(call.text, line.spoken);
        EXPECT_TRUE(call.provider);
        EXPECT_EQ(call.kind, 4);        // NotificationKind_Other
        EXPECT_EQ(call.processing, 4);  // NotificationProcessing_CurrentThenMostRecent
        EXPECT_EQ(call.activity, u"KorvelReceivedLines");
    }

    // A line is spoken once it is complete, not while it arrives.
    const std::size_t before = calls.size();
    Receive("nap\xEC");
    PumpFor(2 * kIntervalMs);
    EXPECT_EQ(calls.size(), before);
    Receive("t 5 V\r\n");
    ASSERT_TRUE(PumpUntil([before] { return calls.size() > before; }));
    EXPECT_EQ(calls.back().text, u"napět 5 V");
}

TEST_F(ReceivePaneAnnounceTest, NothingIsSpokenWhileThePaneHasNoFocus) {
    SetFocus(parent_);
    ASSERT_NE(GetFocus(), pane_->Handle());
    Receive("a\r\nb\r\n");
    PumpFor(2 * kIntervalMs);
    EXPECT_TRUE(calls.empty());

    // Back in the pane, what came before is not told again: only the next line.
    SetFocus(pane_->Handle());
    Receive("c\r\n");
    ASSERT_TRUE(PumpUntil([] { return !calls.empty(); }));
    PumpFor(2 * kIntervalMs);
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].text, u"c");
}

// How many lines an announcement tells: a summary's count, or 1 for a line's own text.
std::size_t LinesTold(const std::u16string& text) {
    for (const std::u16string ending : {u" nový řádek", u" nové řádky", u" nových řádků"}) {
        if (text.size() > ending.size() &&
            text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
            return std::stoul(std::string(text.begin(), text.end() - ending.size()));
        }
    }
    return 1;
}

TEST_F(ReceivePaneAnnounceTest, FloodIsToldInFewSummaries) {
    constexpr std::size_t kLines = 10000;
    constexpr std::size_t kPerSlice = 100;
    const ULONGLONG start = GetTickCount64();
    for (std::size_t sent = 0; sent < kLines; sent += kPerSlice) {
        std::string slice;
        for (std::size_t line = sent; line < sent + kPerSlice; ++line) {
            slice +=
                "\xF8\xE1"
                "dek " +
                std::to_string(line) + "\r\n";
        }
        Receive(slice);
        // What the window does between two slices of the drain.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    const auto told = [] {
        std::size_t lines = 0;
        for (const Call& call : calls) {
            lines += LinesTold(call.text);
        }
        return lines;
    };
    ASSERT_TRUE(PumpUntil([&told] { return told() >= kLines; })) << told() << " lines told";
    const ULONGLONG elapsed = GetTickCount64() - start;
    PumpFor(2 * kIntervalMs);

    EXPECT_EQ(told(), kLines);  // every line counted once
    // At most one announcement per interval, however long the flood took.
    EXPECT_LE(calls.size(), elapsed / kIntervalMs + 1)
        << calls.size() << " calls in " << elapsed << " ms";
    ASSERT_FALSE(calls.empty());
    const std::u16string last = calls.back().text;
    EXPECT_EQ(last, core::LineAnnouncer::Summary(LinesTold(last)));
    EXPECT_NE(last.find(u"nových řádků"), std::u16string::npos) << calls.size() << " calls";
}

}  // namespace
}  // namespace korvel::ui
