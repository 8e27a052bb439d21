#include "receive_pane_uia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <oleacc.h>

#include "display_store.h"
#include "receive_pane.h"
#include "uia_text_interfaces.h"

namespace korvel::ui {
namespace {

using uia::ITextProvider2;
using uia::ITextRangeProvider;

// Releases a COM pointer at the end of a test's scope.
template <typename T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* pointer) : p(pointer) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }
    void Reset() {
        if (p != nullptr) {
            p->Release();
            p = nullptr;
        }
    }
    T* operator->() const { return p; }
    T** operator&() { return &p; }
};

std::wstring TextOf(ITextRangeProvider* range, int maxLength = -1) {
    BSTR text = nullptr;
    EXPECT_EQ(range->GetText(maxLength, &text), S_OK);
    std::wstring result(text, SysStringLen(text));
    SysFreeString(text);
    return result;
}

// A rectangle on the screen as GetBoundingRectangles gives it.
struct Box {
    double left, top, width, height;
};

std::vector<Box> BoxesOf(ITextRangeProvider* range) {
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(range->GetBoundingRectangles(&array), S_OK);
    std::vector<Box> boxes;
    if (array == nullptr) {
        ADD_FAILURE() << "no array";
        return boxes;
    }
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(array, &type), S_OK);
    EXPECT_EQ(type, VT_R8);
    LONG last = -1;
    SafeArrayGetUBound(array, 1, &last);
    const LONG count = last + 1;
    EXPECT_EQ(count % 4, 0);
    double* numbers = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(array, reinterpret_cast<void**>(&numbers)))) {
        for (LONG i = 0; i + 3 < count; i += 4) {
            boxes.push_back({numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
        }
        SafeArrayUnaccessData(array);
    }
    SafeArrayDestroy(array);
    return boxes;
}

// "Čtení cd\r\n\r\nx.y": Č0 t1 e2 n3 í4 _5 c6 d7 CR8 LF9 CR10 LF11 x12 .13 y14, 15 characters.
constexpr char kText[] = "\xC8ten\xED cd\r\n\r\nx.y";
const std::wstring kShown = L"\u010Cten\u00ED cd\r\n\r\nx.y";

// A receive pane in a window of the test's own, with the text above, and its provider.
class ReceivePaneUiaTest : public testing::Test {
protected:
    void SetUp() override {
        // MSAA's objects cross from the window to the reader through COM, also in one process.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_TRUE(ReceivePane::Register(GetModuleHandleW(nullptr)));
        parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent_, nullptr);
        pane_ = ReceivePane::Create(parent_, 1, store_);
        ASSERT_NE(pane_, nullptr);
        SendMessageW(pane_->Handle(), WM_SETFONT,
                     reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
        MoveWindow(pane_->Handle(), 0, 0, 300, 200, FALSE);
        store_.Append(kText);
        pane_->ContentAppended(false);
        provider_.p = pane_->UiaProvider();
        ASSERT_NE(provider_.p, nullptr);
        ASSERT_EQ(
            provider_->QueryInterface(uia::kIidTextProvider2, reinterpret_cast<void**>(&text_)),
            S_OK);
    }
    void TearDown() override {
        if (parent_ != nullptr) {
            DestroyWindow(parent_);
        }
        provider_.Reset();
        text_.Reset();
        CoUninitialize();
    }

    // The document range collapsed at its start and moved `offset` characters on.
    ITextRangeProvider* RangeAt(int offset) {
        ITextRangeProvider* range = nullptr;
        EXPECT_EQ(text_->get_DocumentRange(&range), S_OK);
        EXPECT_EQ(range->MoveEndpointByRange(uia::TextPatternRangeEndpoint_End, range,
                                             uia::TextPatternRangeEndpoint_Start),
                  S_OK);
        int moved = 0;
        EXPECT_EQ(range->Move(uia::TextUnit_Character, offset, &moved), S_OK);
        EXPECT_EQ(moved, offset);
        return range;
    }

    // The range [begin, end) of the text.
    ITextRangeProvider* RangeOf(int begin, int end) {
        ITextRangeProvider* range = RangeAt(begin);
        int moved = 0;
        EXPECT_EQ(range->MoveEndpointByUnit(uia::TextPatternRangeEndpoint_End,
                                            uia::TextUnit_Character, end - begin, &moved),
                  S_OK);
        EXPECT_EQ(moved, end - begin);
        return range;
    }
    // The line holding `offset`, with its line break.
    ITextRangeProvider* LineAt(int offset) {
        ITextRangeProvider* range = RangeAt(offset);
        EXPECT_EQ(range->ExpandToEnclosingUnit(uia::TextUnit_Line), S_OK);
        return range;
    }
    // The pane's client area on the screen.
    RECT ClientOnScreen() const {
        RECT client{};
        GetClientRect(pane_->Handle(), &client);
        MapWindowPoints(pane_->Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
        return client;
    }
    int ScrollPosition() const {
        SCROLLINFO info{};
        info.cbSize = sizeof(info);
        info.fMask = SIF_POS;
        GetScrollInfo(pane_->Handle(), SB_VERT, &info);
        return info.nPos;
    }

    core::DisplayStore store_;
    HWND parent_ = nullptr;
    ReceivePane* pane_ = nullptr;
    Ref<IRawElementProviderSimple> provider_;
    Ref<ITextProvider2> text_;
};

TEST_F(ReceivePaneUiaTest, ProviderIsAReadOnlyNamedDocumentWithTheTextPattern) {
    VARIANT value;
    ASSERT_EQ(provider_->GetPropertyValue(UIA_NamePropertyId, &value), S_OK);
    ASSERT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(value.bstrVal), L"\u010Cten\u00ED z PICAXE");
    VariantClear(&value);
    ASSERT_EQ(provider_->GetPropertyValue(UIA_ControlTypePropertyId, &value), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, uia::kDocumentControlTypeId);

    Ref<IUnknown> pattern;
    ASSERT_EQ(provider_->GetPatternProvider(UIA_TextPatternId, &pattern), S_OK);
    ASSERT_NE(pattern.p, nullptr);
    Ref<IUnknown> patternIdentity;
    Ref<IUnknown> providerIdentity;
    ASSERT_EQ(
        pattern->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&patternIdentity)),
        S_OK);
    ASSERT_EQ(
        provider_->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&providerIdentity)),
        S_OK);
    EXPECT_EQ(patternIdentity.p, providerIdentity.p);  // one object, one identity

    Ref<uia::IValueProvider> valuePattern;
    ASSERT_EQ(provider_->GetPatternProvider(UIA_ValuePatternId,
                                            reinterpret_cast<IUnknown**>(&valuePattern)),
              S_OK);
    ASSERT_NE(valuePattern.p, nullptr);
    BOOL readOnly = FALSE;
    EXPECT_EQ(valuePattern->get_IsReadOnly(&readOnly), S_OK);
    EXPECT_TRUE(readOnly);
    BSTR shown = nullptr;
    ASSERT_EQ(valuePattern->get_Value(&shown), S_OK);
    EXPECT_EQ(std::wstring(shown, SysStringLen(shown)), kShown);
    SysFreeString(shown);
    EXPECT_EQ(valuePattern->SetValue(L"x"), uia::kElementNotEnabled);
}

TEST_F(ReceivePaneUiaTest, DocumentRangeIsThePaneText) {
    Ref<ITextRangeProvider> document;
    ASSERT_EQ(text_->get_DocumentRange(&document), S_OK);
    wchar_t buffer[64] = {};
    const auto length =
        SendMessageW(pane_->Handle(), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(TextOf(document.p), std::wstring(buffer, static_cast<std::size_t>(length)));
    EXPECT_EQ(TextOf(document.p), kShown);
    EXPECT_EQ(TextOf(document.p, 3), L"\u010Cte");
}

TEST_F(ReceivePaneUiaTest, RangesByCharacterWordAndLine) {
    struct Case {
        int offset;
        uia::TextUnit unit;
        std::wstring expected;
    };
    const Case cases[] = {
        {4, uia::TextUnit_Character, L"\u00ED"}, {2, uia::TextUnit_Word, L"\u010Cten\u00ED"},
        {5, uia::TextUnit_Word, L" "},           {9, uia::TextUnit_Word, L"\r\n"},
        {13, uia::TextUnit_Word, L"."},          {6, uia::TextUnit_Line, L"\u010Cten\u00ED cd\r\n"},
        {10, uia::TextUnit_Line, L"\r\n"},       {14, uia::TextUnit_Line, L"x.y"},
        {13, uia::TextUnit_Paragraph, L"x.y"},  // lines never wrap
        {3, uia::TextUnit_Document, kShown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " unit " << c.unit);
        Ref<ITextRangeProvider> range(RangeAt(c.offset));
        ASSERT_EQ(range->ExpandToEnclosingUnit(c.unit), S_OK);
        EXPECT_EQ(TextOf(range.p), c.expected);
    }
}

// A reader reviews the text line by line: the first line, then each next one, and no further
// than the last.
TEST_F(ReceivePaneUiaTest, ReviewLineByLine) {
    Ref<ITextRangeProvider> line(RangeAt(0));
    ASSERT_EQ(line->ExpandToEnclosingUnit(uia::TextUnit_Line), S_OK);
    EXPECT_EQ(TextOf(line.p), L"\u010Cten\u00ED cd\r\n");
    int moved = 0;
    EXPECT_EQ(line->Move(uia::TextUnit_Line, 1, &moved), S_OK);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(TextOf(line.p), L"\r\n");
    EXPECT_EQ(line->Move(uia::TextUnit_Line, 5, &moved), S_OK);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(TextOf(line.p), L"x.y");
    EXPECT_EQ(line->Move(uia::TextUnit_Line, -2, &moved), S_OK);
    EXPECT_EQ(moved, -2);

    Ref<ITextRangeProvider> copy;
    ASSERT_EQ(line->Clone(&copy), S_OK);
    BOOL same = FALSE;
    EXPECT_EQ(line->Compare(copy.p, &same), S_OK);
    EXPECT_TRUE(same);
    EXPECT_EQ(
        copy->MoveEndpointByUnit(uia::TextPatternRangeEndpoint_End, uia::TextUnit_Word, 1, &moved),
        S_OK);
    EXPECT_EQ(TextOf(copy.p), L"\u010Cten\u00ED cd\r\n\r\n");
    int order = 0;
    EXPECT_EQ(line->CompareEndpoints(uia::TextPatternRangeEndpoint_End, copy.p,
                                     uia::TextPatternRangeEndpoint_End, &order),
              S_OK);
    EXPECT_EQ(order, -2);
}

// The pane's selection and caret, made with the mouse and the keys, are what the provider
// gives; a range's Select is the pane's selection.
TEST_F(ReceivePaneUiaTest, SelectionAndCaretFollowThePane) {
    const HWND pane = pane_->Handle();
    SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 1));
    SendMessageW(pane, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(280, 1));
    SendMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(280, 1));

    SAFEARRAY* selection = nullptr;
    ASSERT_EQ(text_->GetSelection(&selection), S_OK);
    ASSERT_NE(selection, nullptr);
    LONG last = -1;
    SafeArrayGetUBound(selection, 1, &last);
    ASSERT_EQ(last, 0);
    Ref<ITextRangeProvider> selected;
    LONG index = 0;
    ASSERT_EQ(SafeArrayGetElement(selection, &index, &selected), S_OK);
    SafeArrayDestroy(selection);
    EXPECT_EQ(TextOf(selected.p), L"\u010Cten\u00ED cd");

    BOOL active = FALSE;
    Ref<ITextRangeProvider> caret;
    ASSERT_EQ(text_->GetCaretRange(&active, &caret), S_OK);
    EXPECT_EQ(TextOf(caret.p), L"");
    int order = 1;
    EXPECT_EQ(caret->CompareEndpoints(uia::TextPatternRangeEndpoint_Start, selected.p,
                                      uia::TextPatternRangeEndpoint_End, &order),
              S_OK);
    EXPECT_EQ(order, 0);  // the caret is where the drag ended

    // Two lines down from the start of the first: the start of "x.y".
    SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 1));
    SendMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(0, 1));
    SendMessageW(pane, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(pane, WM_KEYDOWN, VK_DOWN, 0);
    Ref<ITextRangeProvider> moved;
    ASSERT_EQ(text_->GetCaretRange(&active, &moved), S_OK);
    ASSERT_EQ(moved->ExpandToEnclosingUnit(uia::TextUnit_Word), S_OK);
    EXPECT_EQ(TextOf(moved.p), L"x");

    Ref<ITextRangeProvider> word(RangeAt(6));
    ASSERT_EQ(word->ExpandToEnclosingUnit(uia::TextUnit_Word), S_OK);
    ASSERT_EQ(word->Select(), S_OK);
    EXPECT_EQ(pane_->Selection(), (std::pair<std::size_t, std::size_t>{6, 8}));
    EXPECT_EQ(pane_->Caret(), 8u);
}

// A magnifier and a reader's highlight follow the text by its rectangles on the screen: one per
// line of a range, each one line high, inside the pane, top to bottom; an empty range is the
// caret's.
TEST_F(ReceivePaneUiaTest, RangesGiveTheirLinesPlacesOnTheScreen) {
    struct Case {
        int begin, end;
        std::size_t lines;
    };
    const Case cases[] = {
        {0, 5, 1},    // "Čtení"
        {0, 10, 1},   // the first line with its break
        {6, 13, 3},   // "cd", the empty line's break, "x"
        {14, 14, 1},  // the caret before "y"
        {15, 15, 1},  // the caret at the end
    };
    const RECT pane = ClientOnScreen();
    // Each line as tall as the step from one line to the next.
    const std::vector<Box> lines = BoxesOf(Ref<ITextRangeProvider>(RangeOf(0, 15)).p);
    ASSERT_EQ(lines.size(), 3u);
    const double lineHeight = lines[1].top - lines[0].top;
    EXPECT_GT(lineHeight, 0);
    EXPECT_EQ(lines[2].top - lines[1].top, lineHeight);
    EXPECT_EQ(lines[0].top, pane.top);  // scrolled to the top, the first line is at the pane's top
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.begin << " to " << c.end);
        Ref<ITextRangeProvider> range(RangeOf(c.begin, c.end));
        const std::vector<Box> boxes = BoxesOf(range.p);
        ASSERT_EQ(boxes.size(), c.lines);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& box = boxes[i];
            EXPECT_EQ(box.height, lineHeight);
            EXPECT_GT(box.width, 0);
            EXPECT_GE(box.left, pane.left);
            EXPECT_GE(box.top, pane.top);
            EXPECT_LE(box.left + box.width, pane.right);
            EXPECT_LE(box.top + box.height, pane.bottom);
            if (i > 0) {
                EXPECT_EQ(box.top, boxes[i - 1].top + lineHeight);
            }
        }
        if (c.begin == c.end) {
            EXPECT_LT(boxes[0].width, lineHeight);  // a caret, not a character
        }
    }
    // Words of one line lie side by side on it.
    const std::vector<Box> first = BoxesOf(Ref<ITextRangeProvider>(RangeOf(0, 5)).p);
    const std::vector<Box> second = BoxesOf(Ref<ITextRangeProvider>(RangeOf(6, 8)).p);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].top, first[0].top);
    EXPECT_GT(second[0].left, first[0].left + first[0].width);
}

// A character found by the point at its centre.
TEST_F(ReceivePaneUiaTest, RangeFromPointFindsTheCharacterThere) {
    for (const int offset : {0, 4, 7, 12, 14}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        Ref<ITextRangeProvider> character(RangeOf(offset, offset + 1));
        const std::vector<Box> boxes = BoxesOf(character.p);
        ASSERT_EQ(boxes.size(), 1u);
        const uia::UiaPoint centre{boxes[0].left + boxes[0].width / 2,
                                   boxes[0].top + boxes[0].height / 2};
        Ref<ITextRangeProvider> found;
        ASSERT_EQ(text_->RangeFromPoint(centre, &found), S_OK);
        EXPECT_EQ(TextOf(found.p), L"");
        int order = 1;
        EXPECT_EQ(found->CompareEndpoints(uia::TextPatternRangeEndpoint_Start, character.p,
                                          uia::TextPatternRangeEndpoint_Start, &order),
                  S_OK);
        EXPECT_EQ(order, 0);
    }
}

// A range out of view has no place on the screen until a reader scrolls it into view; the scroll
// bar follows, and a range in view moves nothing.
TEST_F(ReceivePaneUiaTest, RangesScrollIntoView) {
    std::string lines;
    for (int i = 0; i < 200; ++i) {
        lines += "\r\nline " + std::to_string(i);
    }
    store_.Append(lines);
    pane_->ContentAppended(false);  // the view follows the end
    Ref<ITextRangeProvider> first(LineAt(0));
    EXPECT_TRUE(BoxesOf(first.p).empty());

    SendMessageW(pane_->Handle(), WM_VSCROLL, SB_TOP, 0);
    ASSERT_EQ(ScrollPosition(), 0);
    ASSERT_EQ(BoxesOf(first.p).size(), 1u);
    const RECT pane = ClientOnScreen();
    const int farBelow = static_cast<int>(store_.LineStart(150));
    Ref<ITextRangeProvider> line(LineAt(farBelow));
    EXPECT_EQ(TextOf(line.p), L"line 147\r\n");
    EXPECT_TRUE(BoxesOf(line.p).empty());

    ASSERT_EQ(line->ScrollIntoView(TRUE), S_OK);
    std::vector<Box> boxes = BoxesOf(line.p);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].top, pane.top);  // at the top, as asked
    EXPECT_EQ(SendMessageW(pane_->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 150);
    EXPECT_EQ(ScrollPosition(), 150);
    EXPECT_TRUE(BoxesOf(first.p).empty());

    // In view already: nothing moves, whichever end is asked for.
    Ref<ITextRangeProvider> next(LineAt(static_cast<int>(store_.LineStart(151))));
    ASSERT_EQ(next->ScrollIntoView(FALSE), S_OK);
    ASSERT_EQ(next->ScrollIntoView(TRUE), S_OK);
    EXPECT_EQ(ScrollPosition(), 150);

    // Its last character at the bottom: the line is the last whole one in view.
    ASSERT_EQ(first->ScrollIntoView(FALSE), S_OK);
    EXPECT_EQ(ScrollPosition(), 0);  // no further than the start
    Ref<ITextRangeProvider> distant(LineAt(static_cast<int>(store_.LineStart(180))));
    SendMessageW(pane_->Handle(), WM_VSCROLL, SB_TOP, 0);
    ASSERT_EQ(distant->ScrollIntoView(FALSE), S_OK);
    boxes = BoxesOf(distant.p);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_LE(boxes[0].top + boxes[0].height, pane.bottom);
    EXPECT_GT(boxes[0].top + 2 * boxes[0].height, pane.bottom);
    EXPECT_GT(ScrollPosition(), 150);
}

// A reader's search finds the text as the pane shows it, within the range it searches.
TEST_F(ReceivePaneUiaTest, FindTextSearchesTheRangeAsShown) {
    struct Case {
        int begin, end;
        std::wstring text;
        BOOL backward, ignoreCase;
        int foundAt;  // -1: nothing found
    };
    const Case cases[] = {
        {0, 15, L"cd", FALSE, FALSE, 6},
        {0, 15, L"\u010CTEN\u00CD", FALSE, TRUE, 0},
        {0, 15, L"\u010CTEN\u00CD", FALSE, FALSE, -1},
        {0, 15, L"\r\n", FALSE, FALSE, 8},
        {0, 15, L"\r\n", TRUE, FALSE, 10},
        {0, 8, L"x", FALSE, FALSE, -1},  // after the range
        {9, 15, L"\nx", TRUE, FALSE, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "range " << c.begin << " to " << c.end << " backward "
                                        << c.backward << " ignoring case " << c.ignoreCase);
        Ref<ITextRangeProvider> range(RangeOf(c.begin, c.end));
        BSTR text = SysAllocStringLen(c.text.data(), static_cast<UINT>(c.text.size()));
        Ref<ITextRangeProvider> found;
        EXPECT_EQ(range->FindText(text, c.backward, c.ignoreCase, &found), S_OK);
        SysFreeString(text);
        if (c.foundAt < 0) {
            EXPECT_EQ(found.p, nullptr);
            continue;
        }
        ASSERT_NE(found.p, nullptr);
        EXPECT_EQ(TextOf(found.p),
                  kShown.substr(static_cast<std::size_t>(c.foundAt), c.text.size()));
        Ref<ITextRangeProvider> at(RangeAt(c.foundAt));
        int order = 1;
        EXPECT_EQ(found->CompareEndpoints(uia::TextPatternRangeEndpoint_Start, at.p,
                                          uia::TextPatternRangeEndpoint_Start, &order),
                  S_OK);
        EXPECT_EQ(order, 0);
    }
    Ref<ITextRangeProvider> document(RangeOf(0, 15));
    Ref<ITextRangeProvider> none;
    BSTR empty = SysAllocString(L"");
    EXPECT_EQ(document->FindText(empty, FALSE, FALSE, &none), E_INVALIDARG);
    SysFreeString(empty);
    EXPECT_EQ(none.p, nullptr);
}

// The text is read-only all through and has no other attribute a search could find.
TEST_F(ReceivePaneUiaTest, FindAttributeFindsTheWholeRangeReadOnly) {
    Ref<ITextRangeProvider> range(RangeOf(2, 12));
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = VARIANT_TRUE;
    Ref<ITextRangeProvider> found;
    ASSERT_EQ(range->FindAttribute(uia::kIsReadOnlyAttributeId, value, FALSE, &found), S_OK);
    ASSERT_NE(found.p, nullptr);
    BOOL same = FALSE;
    EXPECT_EQ(range->Compare(found.p, &same), S_OK);
    EXPECT_TRUE(same);

    value.boolVal = VARIANT_FALSE;
    Ref<ITextRangeProvider> writable;
    EXPECT_EQ(range->FindAttribute(uia::kIsReadOnlyAttributeId, value, TRUE, &writable), S_OK);
    EXPECT_EQ(writable.p, nullptr);
    constexpr TEXTATTRIBUTEID kFontName = 40005;
    VariantInit(&value);
    Ref<ITextRangeProvider> font;
    EXPECT_EQ(range->FindAttribute(kFontName, value, FALSE, &font), S_OK);
    EXPECT_EQ(font.p, nullptr);
}

// WM_GETOBJECT's object id reaches a 64-bit window sign-extended or not; other ids are not UI
// Automation's.
TEST(ReceivePaneUiaIdTest, RootObjectIdInEitherForm) {
    EXPECT_TRUE(ReceivePaneUia::IsRootObjectId(static_cast<LPARAM>(-25)));
    EXPECT_TRUE(ReceivePaneUia::IsRootObjectId(static_cast<LPARAM>(0xFFFFFFE7u)));
    EXPECT_FALSE(ReceivePaneUia::IsRootObjectId(static_cast<LPARAM>(OBJID_CLIENT)));
    EXPECT_FALSE(ReceivePaneUia::IsRootObjectId(static_cast<LPARAM>(25)));
}

// Through the window: WM_GETOBJECT gives UI Automation's readers the provider whichever form of
// the object id a 64-bit lParam carries (Wine's uiautomationcore takes only the sign-extended one),
// and MSAA's readers their accessible object as before.
TEST_F(ReceivePaneUiaTest, WindowAnswersUiAutomationAndMsaa) {
    const HWND pane = pane_->Handle();
    EXPECT_NE(SendMessageW(pane, WM_GETOBJECT, 0, static_cast<LPARAM>(-25)), 0);
    EXPECT_NE(SendMessageW(pane, WM_GETOBJECT, 0, static_cast<LPARAM>(0xFFFFFFE7u)), 0);

    // (What that object says is window_test.py's to check, through another process.)
    EXPECT_NE(SendMessageW(pane, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0);
}

// Readers are told of new text (EVENT_OBJECT_VALUECHANGE, with which UI Automation's text-changed
// event goes) when text arrives, and not when the user scrolls or moves the caret.
std::atomic<int> valueChanges{0};
void CALLBACK CountValueChange(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {
    ++valueChanges;
}

// Runs the thread's messages (the hook's events, the pane's timer) for a while.
void Pump(DWORD milliseconds) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

TEST_F(ReceivePaneUiaTest, TextChangesAreToldOnlyWhenTextArrives) {
    const HWND pane = pane_->Handle();
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr,
                        CountValueChange, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    Pump(300);  // what SetUp's text raised
    valueChanges = 0;
    SendMessageW(pane, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 1));
    SendMessageW(pane, WM_LBUTTONUP, 0, MAKELPARAM(0, 1));
    SendMessageW(pane, WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(pane, WM_VSCROLL, SB_LINEDOWN, 0);
    Pump(300);
    EXPECT_EQ(valueChanges, 0);

    store_.Append("\r\nnew");
    pane_->ContentAppended(false);
    Pump(300);
    EXPECT_GE(valueChanges, 1);
    UnhookWinEvent(hook);
}

// A reader may keep the provider and its ranges after the pane is gone: each call then says the
// element is not available, and the last reference frees them.
TEST_F(ReceivePaneUiaTest, ProviderOutlivesThePaneDisconnected) {
    Ref<ITextRangeProvider> range;
    ASSERT_EQ(text_->get_DocumentRange(&range), S_OK);
    DestroyWindow(parent_);
    parent_ = nullptr;

    BSTR text = nullptr;
    EXPECT_EQ(range->GetText(-1, &text), uia::kElementNotAvailable);
    EXPECT_EQ(text, nullptr);
    SAFEARRAY* boxes = nullptr;
    EXPECT_EQ(range->GetBoundingRectangles(&boxes), uia::kElementNotAvailable);
    EXPECT_EQ(boxes, nullptr);
    EXPECT_EQ(range->ScrollIntoView(TRUE), uia::kElementNotAvailable);
    Ref<ITextRangeProvider> none;
    EXPECT_EQ(text_->get_DocumentRange(&none), uia::kElementNotAvailable);
    EXPECT_EQ(none.p, nullptr);
    VARIANT value;
    EXPECT_EQ(provider_->GetPropertyValue(UIA_NamePropertyId, &value), uia::kElementNotAvailable);
    EXPECT_EQ(value.vt, VT_EMPTY);

    // Held now by this test twice (provider_, text_) and by the range: the pane let go of its own.
    EXPECT_EQ(provider_->AddRef(), 4u);
    EXPECT_EQ(provider_->Release(), 3u);
}

}  // namespace
}  // namespace korvel::ui
