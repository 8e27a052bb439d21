/*
 * Implements the pane's UI Automation provider with the text, text2 and value patterns.
 * ReceivePaneUia creates one ReceivePaneProvider, hands it out for root WM_GETOBJECT requests,
 * raises its events and disconnects it when the window goes. The provider asks its host, the pane,
 * for the store, caret, selection and geometry, and makes ReceivePaneRange objects that hold two
 * offsets and a reference to the provider. Each range call builds a ReceiveTextModel over the
 * current store and clamps its offsets first, since the text may have changed since the range was
 * made. After Disconnect the host pointer is null and nearly every method answers
 * kElementNotAvailable, while COM references may outlive the pane.
 */
#include "receive_pane_uia.h"

#include <oleauto.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com_object.h"
#include "form1_layout.h"
#include "receive_pane_accessible.h"
#include "receive_text_model.h"
#include "receive_text_range.h"
#include "receive_text_search.h"
#include "system_text_win.h"
#include "uia_text_interfaces.h"

namespace korvel::ui {

namespace {

using core::ReceiveTextModel;
using core::ReceiveTextRanges;
using Range = ReceiveTextRanges::Range;

// uiautomationcore.dll's routines, looked up once from the system folder only. Each may be
// missing (an older Windows, Wine): the caller then does without it.
struct UiaCore {
    LRESULT(WINAPI* returnRawElementProvider)
    (HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
    HRESULT(WINAPI* raiseAutomationEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
    BOOL(WINAPI* clientsAreListening)() = nullptr;
    HRESULT(WINAPI* disconnectProvider)(IRawElementProviderSimple*) = nullptr;
    HRESULT(WINAPI* getReservedNotSupportedValue)(IUnknown**) = nullptr;
};

// The cast through void* turns GetProcAddress's FARPROC into the typed pointer; a name the DLL
// lacks leaves the routine null.
template <typename Routine>
void Find(HMODULE module, const char* name, Routine& routine) {
    routine = reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The function-local static is filled once, on first use; the library stays loaded for the
// process's life.
const UiaCore& Uia() {
    static const UiaCore core = [] {
        UiaCore found;
        const HMODULE module =
            LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (module != nullptr) {
            Find(module, "UiaReturnRawElementProvider", found.returnRawElementProvider);
            Find(module, "UiaHostProviderFromHwnd", found.hostProviderFromHwnd);
            Find(module, "UiaRaiseAutomationEvent", found.raiseAutomationEvent);
            Find(module, "UiaClientsAreListening", found.clientsAreListening);
            Find(module, "UiaDisconnectProvider", found.disconnectProvider);
            Find(module, "UiaGetReservedNotSupportedValue", found.getReservedNotSupportedValue);
        }
        return found;
    }();
    return core;
}

// Asks a range handed back by a reader for our own object behind it.
// {1F4CCE3F-9E56-4317-8EAA-3EA510465A2C}
constexpr IID kIidReceivePaneRange = {
    0x1f4cce3f, 0x9e56, 0x4317, {0x8e, 0xaa, 0x3e, 0xa5, 0x10, 0x46, 0x5a, 0x2c}};

// A unit the pane does not have is the next larger one it has, as UI Automation asks. Lines never
// wrap, so a paragraph is a line; the pane has no pages.
ReceiveTextRanges::Unit UnitOf(uia::TextUnit unit) {
    switch (unit) {
        case uia::TextUnit_Character:
            return ReceiveTextRanges::Unit::kCharacter;
        case uia::TextUnit_Format:
        case uia::TextUnit_Word:
            return ReceiveTextRanges::Unit::kWord;
        case uia::TextUnit_Line:
        case uia::TextUnit_Paragraph:
            return ReceiveTextRanges::Unit::kLine;
        // Page and Document, and any unit not listed, mean the whole text.
        default:
            return ReceiveTextRanges::Unit::kDocument;
    }
}

// The signed distance between two offsets, saturated to the int range: (10, 3) gives 7, (3, 10)
// gives -7, and a gap beyond INT_MAX gives ±INT_MAX.
int Difference(std::size_t a, std::size_t b) {
    constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int>::max());
    return a >= b ? static_cast<int>(std::min(a - b, kMost))
                  : -static_cast<int>(std::min(b - a, kMost));
}

// BSTRs carry their length, so the text is copied as is, embedded zeros included.
BSTR NewString(const std::u16string& text) {
    return SysAllocStringLen(reinterpret_cast<const wchar_t*>(text.data()),
                             static_cast<UINT>(text.size()));
}

}  // namespace

// The provider: IRawElementProviderSimple with the text and value patterns. Called on the pane's
// thread (a server-side provider without COM threading); released on any.
class ReceivePaneProvider final : public ComObject<ReceivePaneProvider, IRawElementProviderSimple,
                                                   uia::ITextProvider2, uia::IValueProvider> {
public:
    // host is not owned; the pane clears it through Disconnect before it goes away.
    ReceivePaneProvider(HWND pane, ReceivePaneUiaHost& host) : pane_(pane), host_(&host) {}

    // Null once the pane is gone.
    ReceivePaneUiaHost* Host() const { return host_; }
    HWND Pane() const { return pane_; }
    void Disconnect() { host_ = nullptr; }
    HRESULT NewRange(Range range, uia::ITextRangeProvider** result);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        void* as = nullptr;
        // An unknown iid passes null to Hand.
        if (iid == __uuidof(IUnknown) || iid == uia::kIidRawElementProviderSimple) {
            as = static_cast<IRawElementProviderSimple*>(this);
        } else if (iid == uia::kIidTextProvider) {
            as = static_cast<uia::ITextProvider*>(this);
        } else if (iid == uia::kIidTextProvider2) {
            as = static_cast<uia::ITextProvider2*>(this);
        } else if (iid == uia::kIidValueProvider) {
            as = static_cast<uia::IValueProvider*>(this);
        }
        return Hand(as, object);
    }

    // IRawElementProviderSimple
    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = ProviderOptions_ServerSideProvider;
        return S_OK;
    }
    // One object serves all three patterns, so it gives itself with one AddRef for the caller; an
    // unknown pattern answers S_OK with null, which UI Automation reads as not supported.
    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        if (pattern == UIA_TextPatternId) {
            *result = static_cast<uia::ITextProvider*>(this);
        } else if (pattern == UIA_TextPattern2Id) {
            *result = static_cast<uia::ITextProvider2*>(this);
        } else if (pattern == UIA_ValuePatternId) {
            *result = static_cast<uia::IValueProvider*>(this);
        }
        if (*result != nullptr) {
            AddRef();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        VariantInit(result);
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        const auto flag = [result](bool value) {
            result->vt = VT_BOOL;
            result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        };
        switch (property) {
            case UIA_ControlTypePropertyId:
                result->vt = VT_I4;
                result->lVal = uia::kDocumentControlTypeId;
                break;
            case UIA_NamePropertyId: {
                const std::wstring name =
                    platform::Widen(layout::Row(layout::Control::kReceivePane).accessibleName);
                result->vt = VT_BSTR;
                // The caller frees the BSTR.
                result->bstrVal = SysAllocString(name.c_str());
                break;
            }
            case UIA_HasKeyboardFocusPropertyId:
                // Read each time it is asked, so it follows the focus as it moves.
                flag(GetFocus() == pane_);
                break;
            case UIA_IsKeyboardFocusablePropertyId:
            case UIA_ValueIsReadOnlyPropertyId:
            case UIA_IsTextPatternAvailablePropertyId:
            case UIA_IsValuePatternAvailablePropertyId:
                flag(true);
                break;
            default:
                break;  // the host's (the window's) or none
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        // The window's host provider lets UI Automation add the window's own properties; without
        // the routine the answer is S_OK with null.
        const auto host = Uia().hostProviderFromHwnd;
        return host != nullptr ? host(pane_, result) : S_OK;
    }

    // ITextProvider
    HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        const auto [begin, end] = host_->Selection();
        return OneRange({begin, end}, result);
    }
    HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        const core::DisplayStore& store = host_->Store();
        // VisibleLines gives the first line and the count. With 100 lines, first 10 and count 20,
        // the range is LineStart(10) to LineStart(30); when first + count reaches past the last
        // line, the end is the end of the text.
        const auto [first, count] = host_->VisibleLines();
        const std::size_t lines = store.LineCount();
        const std::size_t begin = first < lines ? store.LineStart(first) : store.Size();
        const std::size_t end =
            first + count < lines ? store.LineStart(first + count) : store.Size();
        return OneRange({begin, end}, result);
    }
    HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple*,
                                             uia::ITextRangeProvider** result) override {
        if (result != nullptr) {
            *result = nullptr;
        }
        return host_ == nullptr ? uia::kElementNotAvailable : E_INVALIDARG;  // no children
    }
    HRESULT STDMETHODCALLTYPE RangeFromPoint(uia::UiaPoint point,
                                             uia::ITextRangeProvider** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        // Reader points are screen coordinates as doubles; they are truncated, then made relative
        // to the client area.
        POINT client{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
        ScreenToClient(pane_, &client);
        const std::size_t offset = host_->OffsetAt(client.x, client.y);
        // A degenerate range at the offset nearest the point.
        return NewRange({offset, offset}, result);
    }
    HRESULT STDMETHODCALLTYPE get_DocumentRange(uia::ITextRangeProvider** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        return NewRange({0, host_->Store().Size()}, result);
    }
    HRESULT STDMETHODCALLTYPE
    get_SupportedTextSelection(uia::SupportedTextSelection* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = uia::SupportedTextSelection_Single;
        // The out value is written even for a gone pane; only the status tells them apart.
        return host_ == nullptr ? uia::kElementNotAvailable : S_OK;
    }

    // ITextProvider2
    HRESULT STDMETHODCALLTYPE RangeFromAnnotation(IRawElementProviderSimple*,
                                                  uia::ITextRangeProvider** result) override {
        if (result != nullptr) {
            *result = nullptr;
        }
        return host_ == nullptr ? uia::kElementNotAvailable : E_INVALIDARG;  // no annotations
    }
    HRESULT STDMETHODCALLTYPE GetCaretRange(BOOL* isActive,
                                            uia::ITextRangeProvider** result) override {
        if (isActive == nullptr || result == nullptr) {
            return E_INVALIDARG;
        }
        *isActive = FALSE;
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        *isActive = GetFocus() == pane_ ? TRUE : FALSE;
        const std::size_t caret = host_->Caret();
        return NewRange({caret, caret}, result);
    }

    // IValueProvider
    HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR) override {
        // The pane's text can never be set.
        return host_ == nullptr ? uia::kElementNotAvailable : uia::kElementNotEnabled;
    }
    HRESULT STDMETHODCALLTYPE get_Value(BSTR* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (host_ == nullptr) {
            return uia::kElementNotAvailable;
        }
        const std::wstring value = ReceivePaneValue(host_->Store());
        *result = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return *result != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = TRUE;
        return host_ == nullptr ? uia::kElementNotAvailable : S_OK;
    }

private:
    // The destructor is private, so the object is destroyed only through ComObject's Release.
    friend ComObject;
    ~ReceivePaneProvider() = default;

    // An array of one new range, as GetSelection and GetVisibleRanges answer.
    HRESULT OneRange(Range range, SAFEARRAY** result) {
        uia::ITextRangeProvider* made = nullptr;
        if (const HRESULT status = NewRange(range, &made); FAILED(status)) {
            return status;
        }
        SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
        LONG index = 0;
        const HRESULT status =
            array == nullptr ? E_OUTOFMEMORY : SafeArrayPutElement(array, &index, made);
        // Our reference is dropped in either case; on success the array keeps its own.
        made->Release();  // the array holds its own reference
        if (FAILED(status)) {
            if (array != nullptr) {
                SafeArrayDestroy(array);
            }
            return status;
        }
        *result = array;
        return S_OK;
    }

    HWND pane_;
    ReceivePaneUiaHost* host_;
};

// A range of the pane's text: two offsets, clamped to the text whenever used, since the pane may
// have been cleared since the range was made. It keeps its provider alive and asks it whether the
// pane still is.
class ReceivePaneRange final : public ComObject<ReceivePaneRange, uia::ITextRangeProvider> {
public:
    // Every range holds a reference to its provider, so the provider lives while any range does,
    // even after the pane is gone; the destructor releases it.
    ReceivePaneRange(ReceivePaneProvider* owner, Range range) : owner_(owner), range_(range) {
        owner_->AddRef();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        const bool mine = iid == __uuidof(IUnknown) || iid == uia::kIidTextRangeProvider ||
                          iid == kIidReceivePaneRange;
        return Hand(mine ? static_cast<uia::ITextRangeProvider*>(this) : nullptr, object);
    }

    HRESULT STDMETHODCALLTYPE Clone(uia::ITextRangeProvider** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        // The clone copies the offsets as they are, unclamped.
        return owner_->Host() == nullptr ? uia::kElementNotAvailable
                                         : owner_->NewRange(range_, result);
    }
    HRESULT STDMETHODCALLTYPE Compare(uia::ITextRangeProvider* other, BOOL* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = FALSE;
        Range mine;
        Range theirs;
        if (const HRESULT status = Both(other, mine, theirs); FAILED(status)) {
            return status;
        }
        *result = mine == theirs ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CompareEndpoints(uia::TextPatternRangeEndpoint endpoint,
                                               uia::ITextRangeProvider* other,
                                               uia::TextPatternRangeEndpoint otherEndpoint,
                                               int* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = 0;
        Range mine;
        Range theirs;
        if (const HRESULT status = Both(other, mine, theirs); FAILED(status)) {
            return status;
        }
        *result = Difference(End(mine, endpoint), End(theirs, otherEndpoint));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(uia::TextUnit unit) override {
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        const ReceiveTextModel model(host->Store());
        const ReceiveTextRanges ranges(model);
        // The range becomes the whole unit that contains its clamped start.
        range_ = ranges.Enclosing(ranges.Clamped(range_).begin, UnitOf(unit));
        return S_OK;
    }
    // The text has one attribute, read-only, all through: a search for it finds the whole range,
    // for any other value or attribute nothing.
    HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value, BOOL,
                                            uia::ITextRangeProvider** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        // Only a search for read-only with the value true finds text; any other attribute or value
        // answers S_OK with no range.
        if (attribute != uia::kIsReadOnlyAttributeId || value.vt != VT_BOOL ||
            value.boolVal == VARIANT_FALSE) {
            return S_OK;
        }
        const ReceiveTextModel model(host->Store());
        return owner_->NewRange(ReceiveTextRanges(model).Clamped(range_), result);
    }
    HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase,
                                       uia::ITextRangeProvider** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        // An empty search string is refused rather than matched at every offset.
        if (text == nullptr || SysStringLen(text) == 0) {
            return E_INVALIDARG;
        }
        // The BSTR's UTF-16 units are viewed in place, with no copy.
        const std::u16string_view needle(reinterpret_cast<const char16_t*>(text),
                                         SysStringLen(text));
        const ReceiveTextModel model(host->Store());
        const std::optional<Range> found =
            core::FindShownText(host->Store(), ReceiveTextRanges(model).Clamped(range_), needle,
                                backward != FALSE, ignoreCase != FALSE);
        // Nothing found is S_OK with a null range.
        return found ? owner_->NewRange(*found, result) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                VARIANT* result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        VariantInit(result);
        if (owner_->Host() == nullptr) {
            return uia::kElementNotAvailable;
        }
        if (attribute == uia::kIsReadOnlyAttributeId) {
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        }
        // Any other attribute: UI Automation's value for "not supported", where it has one.
        IUnknown* notSupported = nullptr;
        // When the reserved value is not available the VARIANT stays empty.
        const auto reserved = Uia().getReservedNotSupportedValue;
        if (reserved != nullptr && SUCCEEDED(reserved(&notSupported)) && notSupported != nullptr) {
            result->vt = VT_UNKNOWN;
            result->punkVal = notSupported;
        }
        return S_OK;
    }
    // Left, top, width and height on the screen for each line of the range in view.
    HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        const ReceiveTextModel model(host->Store());
        const Range range = ReceiveTextRanges(model).Clamped(range_);
        const std::vector<RECT> rectangles = host->TextRectangles(range.begin, range.end);
        // The client origin on the screen turns the pane's client rectangles into screen
        // coordinates.
        POINT origin{0, 0};
        ClientToScreen(owner_->Pane(), &origin);
        // Four doubles per rectangle; with no line of the range in view this is a zero-length
        // array.
        SAFEARRAY* array =
            SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(4 * rectangles.size()));
        if (array == nullptr) {
            return E_OUTOFMEMORY;
        }
        if (!rectangles.empty()) {
            double* numbers = nullptr;
            if (const HRESULT status =
                    SafeArrayAccessData(array, reinterpret_cast<void**>(&numbers));
                FAILED(status)) {
                SafeArrayDestroy(array);
                return status;
            }
            for (const RECT& rectangle : rectangles) {
                *numbers++ = rectangle.left + origin.x;
                *numbers++ = rectangle.top + origin.y;
                *numbers++ = rectangle.right - rectangle.left;
                *numbers++ = rectangle.bottom - rectangle.top;
            }
            SafeArrayUnaccessData(array);
        }
        *result = array;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (owner_->Host() == nullptr) {
            return uia::kElementNotAvailable;
        }
        // The enclosing element is the provider itself, since the text has no children.
        return owner_->QueryInterface(uia::kIidRawElementProviderSimple,
                                      reinterpret_cast<void**>(result));
    }
    HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* result) override {
        // -1 means no limit; any other negative length is refused.
        if (result == nullptr || maxLength < -1) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        const ReceiveTextModel model(host->Store());
        Range range = ReceiveTextRanges(model).Clamped(range_);
        if (maxLength >= 0) {
            // The limit trims the end: [10, 50) with maxLength 5 reads [10, 15).
            range.end = std::min(range.end, range.begin + static_cast<std::size_t>(maxLength));
        }
        *result = NewString(model.Text(range.begin, range.end));
        return *result != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Move(uia::TextUnit unit, int count, int* moved) override {
        if (moved == nullptr) {
            return E_INVALIDARG;
        }
        *moved = 0;
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        const ReceiveTextModel model(host->Store());
        const ReceiveTextRanges::MovedRange to =
            ReceiveTextRanges(model).Move(range_, UnitOf(unit), count);
        range_ = to.range;
        *moved = to.moved;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(uia::TextPatternRangeEndpoint endpoint,
                                                 uia::TextUnit unit, int count,
                                                 int* moved) override {
        if (moved == nullptr) {
            return E_INVALIDARG;
        }
        *moved = 0;
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        const ReceiveTextModel model(host->Store());
        const ReceiveTextRanges ranges(model);
        // The range is clamped before one of its ends is moved, so the other end is already inside
        // the text.
        range_ = ranges.Clamped(range_);
        const ReceiveTextRanges::MovedOffset to =
            ranges.MoveEndpoint(End(range_, endpoint), UnitOf(unit), count);
        SetEnd(endpoint, to.offset);
        *moved = to.moved;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE
    MoveEndpointByRange(uia::TextPatternRangeEndpoint endpoint, uia::ITextRangeProvider* other,
                        uia::TextPatternRangeEndpoint otherEndpoint) override {
        Range mine;
        Range theirs;
        if (const HRESULT status = Both(other, mine, theirs); FAILED(status)) {
            return status;
        }
        // The clamped copy becomes this range before one end is set to the other range's endpoint.
        range_ = mine;
        SetEnd(endpoint, End(theirs, otherEndpoint));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Select() override {
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        const ReceiveTextModel model(host->Store());
        const Range range = ReceiveTextRanges(model).Clamped(range_);
        // The pane's Select moves the caret to the range's end and brings it into view.
        host->Select(range.begin, range.end);
        return S_OK;
    }
    // One selection only.
    HRESULT STDMETHODCALLTYPE AddToSelection() override {
        return owner_->Host() == nullptr ? uia::kElementNotAvailable : uia::kInvalidOperation;
    }
    HRESULT STDMETHODCALLTYPE RemoveFromSelection() override {
        return owner_->Host() == nullptr ? uia::kElementNotAvailable : uia::kInvalidOperation;
    }
    // Brings the range's start, or its last character, into view.
    HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) override {
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        const ReceiveTextModel model(host->Store());
        const Range range = ReceiveTextRanges(model).Clamped(range_);
        const bool toTop = alignToTop != FALSE;
        // With alignToTop false the last character, end - 1, is shown: [10, 20) shows 19; an empty
        // range shows its start.
        host->ScrollIntoView(toTop || range.begin == range.end ? range.begin : range.end - 1,
                             toTop);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** result) override {
        if (result == nullptr) {
            return E_INVALIDARG;
        }
        *result = nullptr;
        if (owner_->Host() == nullptr) {
            return uia::kElementNotAvailable;
        }
        *result = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);  // the text has no embedded objects
        return *result != nullptr ? S_OK : E_OUTOFMEMORY;
    }

private:
    friend ComObject;
    // Releases the reference taken in the constructor.
    ~ReceivePaneRange() { owner_->Release(); }

    static std::size_t End(Range range, uia::TextPatternRangeEndpoint endpoint) {
        return endpoint == uia::TextPatternRangeEndpoint_Start ? range.begin : range.end;
    }
    // Moves one end; the other follows when it is passed, as UI Automation asks.
    void SetEnd(uia::TextPatternRangeEndpoint endpoint, std::size_t offset) {
        if (endpoint == uia::TextPatternRangeEndpoint_Start) {
            range_.begin = offset;
            range_.end = std::max(range_.end, offset);
        } else {
            range_.end = offset;
            range_.begin = std::min(range_.begin, offset);
        }
    }
    // This range and another of the same pane, both clamped to the text.
    HRESULT Both(uia::ITextRangeProvider* other, Range& mine, Range& theirs) const {
        ReceivePaneUiaHost* host = owner_->Host();
        if (host == nullptr) {
            return uia::kElementNotAvailable;
        }
        if (other == nullptr) {
            return E_INVALIDARG;
        }
        ReceivePaneRange* range = nullptr;
        // A successful QueryInterface adds a reference, released below once owner and offsets are
        // copied.
        if (FAILED(other->QueryInterface(kIidReceivePaneRange, reinterpret_cast<void**>(&range)))) {
            return E_INVALIDARG;  // not one of ours
        }
        const ReceivePaneProvider* owner = range->owner_;
        const Range otherRange = range->range_;
        range->Release();
        // Ranges of another pane's provider are refused.
        if (owner != owner_) {
            return E_INVALIDARG;
        }
        const ReceiveTextModel model(host->Store());
        const ReceiveTextRanges ranges(model);
        mine = ranges.Clamped(range_);
        theirs = ranges.Clamped(otherRange);
        return S_OK;
    }

    ReceivePaneProvider* owner_;
    Range range_;
};

HRESULT ReceivePaneProvider::NewRange(Range range, uia::ITextRangeProvider** result) {
    *result = new ReceivePaneRange(this, range);
    return S_OK;
}

// The provider is made once with the pane as its host and stays the same object for the pane's
// life.
ReceivePaneUia::ReceivePaneUia(HWND pane, ReceivePaneUiaHost& host)
    : pane_(pane), provider_(new ReceivePaneProvider(pane, host)) {}

// A reader may still hold the provider after this release; it then answers kElementNotAvailable.
ReceivePaneUia::~ReceivePaneUia() {
    Disconnect();
    provider_->Release();
}

bool ReceivePaneUia::IsRootObjectId(LPARAM lParam) {
    // WM_GETOBJECT's object id is a 32-bit signed value in lParam; taking the low 32 bits and
    // reading them as LONG compares correctly even when the value arrives zero-extended in a
    // 64-bit LPARAM.
    return static_cast<LONG>(static_cast<DWORD>(static_cast<ULONG_PTR>(lParam))) ==
           uia::kRootObjectId;
}

std::optional<LRESULT> ReceivePaneUia::Answer(WPARAM wParam, LPARAM lParam) {
    const auto answer = Uia().returnRawElementProvider;
    // When this declines, Handle answers with the MSAA object instead.
    if (!IsRootObjectId(lParam) || answer == nullptr || provider_->Host() == nullptr) {
        return std::nullopt;
    }
    // The id as the system's routine expects it, sign-extended.
    return answer(pane_, wParam, static_cast<LPARAM>(uia::kRootObjectId), provider_);
}

void ReceivePaneUia::Disconnect() {
    // Doing nothing once disconnected lets both WM_DESTROY and the destructor call this.
    if (provider_->Host() == nullptr) {
        return;
    }
    provider_->Disconnect();
    if (const auto answer = Uia().returnRawElementProvider; answer != nullptr) {
        answer(pane_, 0, 0, nullptr);  // readers let go of what the pane gave them
    }
    if (const auto disconnect = Uia().disconnectProvider; disconnect != nullptr) {
        disconnect(provider_);
    }
}

void ReceivePaneUia::TextChanged() {
    const UiaCore& uia = Uia();
    // Nothing is raised when no UI Automation client is listening, or when the routines are
    // missing.
    if (provider_->Host() == nullptr || uia.clientsAreListening == nullptr ||
        uia.raiseAutomationEvent == nullptr || !uia.clientsAreListening()) {
        return;
    }
    uia.raiseAutomationEvent(provider_, uia::kTextChangedEventId);
}

// The caller receives a reference and must release it; a gone pane gives null.
IRawElementProviderSimple* ReceivePaneUia::Provider() const {
    if (provider_->Host() == nullptr) {
        return nullptr;
    }
    provider_->AddRef();
    return provider_;
}

}  // namespace korvel::ui
