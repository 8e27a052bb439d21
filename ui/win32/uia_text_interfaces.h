/*
 * Declares the UI Automation text, text-range and value pattern interfaces as abstract structs,
 * together with the enums, point type, error codes, ids and interface ids those calls exchange. A
 * COM client calls through the vtable by position, so an implementation of these structs works
 * with Windows only while every method keeps its slot and every enum keeps its number. The IIDs
 * are constexpr and so have internal linkage: each translation unit holds its own copy, and no
 * library symbol has to be linked for them.
 */
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <oleauto.h>
#include <uiautomationclient.h>
#include <uiautomationcore.h>

// UI Automation's text and value patterns, which the compiler's Windows headers lack: the
// interfaces as Windows defines them (the same identifiers and the same order of methods), and the
// few numbers the receive pane's provider uses. In a namespace of their own, so that headers that
// do define them one day do not clash.
namespace korvel::ui::uia {

// The values cross the COM boundary as plain integers, so each must stay equal to the number
// Windows uses; renumbering would make a client's request for one unit arrive as another.
enum TextUnit {
    TextUnit_Character = 0,
    TextUnit_Format = 1,
    TextUnit_Word = 2,
    TextUnit_Line = 3,
    TextUnit_Paragraph = 4,
    TextUnit_Page = 5,
    TextUnit_Document = 6,
};
// Callers pass these as the integers 0 and 1, so the two values cannot be swapped.
enum TextPatternRangeEndpoint {
    TextPatternRangeEndpoint_Start = 0,
    TextPatternRangeEndpoint_End = 1
};
enum SupportedTextSelection { SupportedTextSelection_None = 0, SupportedTextSelection_Single = 1 };
// Passed by value to RangeFromPoint, so it must stay exactly two doubles, x before y, to match the
// layout the caller passes.
struct UiaPoint {
    double x;
    double y;
};

// UI Automation's errors, and the object id of WM_GETOBJECT that asks for a provider (the
// compiler's uiautomationcoreapi.h, which has them, does not compile as C++).
constexpr auto kElementNotAvailable = static_cast<HRESULT>(0x80040201);
// The hex literal is an unsigned int; casting it to HRESULT gives the negative long with the same
// bits, so FAILED() is true for each of these three codes.
constexpr auto kElementNotEnabled = static_cast<HRESULT>(0x80040200);
constexpr auto kInvalidOperation = static_cast<HRESULT>(0x80131509);
// Negative as a LONG, so an object id must be read as a 32-bit signed value before it is compared
// with this constant.
constexpr LONG kRootObjectId = -25;

constexpr int kDocumentControlTypeId = 50030;
constexpr EVENTID kTextChangedEventId = 20015;
// Declared int, and TEXTATTRIBUTEID is an int typedef, so it compares with an attribute argument
// without a cast.
constexpr int kIsReadOnlyAttributeId = 40015;

// {D6DD68D1-86FD-4332-8666-9ABEDEA2D24C}, which the headers declare but leave to a library that
// clashes with oleacc's.
constexpr IID kIidRawElementProviderSimple = {
    0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
// {5347AD7B-C355-46F8-AFF5-909033582F63}
constexpr IID kIidTextRangeProvider = {
    0x5347ad7b, 0xc355, 0x46f8, {0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63}};
// {3589C92C-63F3-4367-99BB-ADA653B77CF2}
constexpr IID kIidTextProvider = {
    0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};
// {0DC5E6ED-3E16-4BF1-8F9A-A979878BC195}
constexpr IID kIidTextProvider2 = {
    0x0dc5e6ed, 0x3e16, 0x4bf1, {0x8f, 0x9a, 0xa9, 0x79, 0x87, 0x8b, 0xc1, 0x95}};
// {C7935180-6FB3-4201-B174-7DF73ADBF64A}
constexpr IID kIidValueProvider = {
    0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};

// Deriving from IUnknown puts QueryInterface, AddRef and Release in the first three slots; the
// methods below follow them in Windows' order.
struct ITextRangeProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint,
                                                       ITextRangeProvider* target,
                                                       TextPatternRangeEndpoint targetEndpoint,
                                                       int* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
    // The VARIANT arrives by value; under COM's rules, anything it points to stays owned by the
    // caller.
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value,
                                                    BOOL backward, ITextRangeProvider** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignoreCase,
                                               ITextRangeProvider** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute,
                                                        VARIANT* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** result) = 0;
    // The returned BSTR is allocated by the callee and freed by the caller, as for any COM out
    // parameter.
    virtual HRESULT STDMETHODCALLTYPE GetText(int maxLength, BSTR* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint,
                                                         TextUnit unit, int count, int* moved) = 0;
    // Moves one endpoint of this range onto an endpoint of target; the two endpoint arguments
    // choose which ends are paired.
    virtual HRESULT STDMETHODCALLTYPE
    MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                        TextPatternRangeEndpoint targetEndpoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
    virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL alignToTop) = 0;
    // This is the last vtable slot. A method added below it is a slot Windows never calls, and one
    // added above it shifts every later slot.
    virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** result) = 0;
};

// Six methods follow IUnknown's three; the get_ prefix marks the two that clients read as
// properties.
struct ITextProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child,
                                                     ITextRangeProvider** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point,
                                                     ITextRangeProvider** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** result) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_SupportedTextSelection(SupportedTextSelection* result) = 0;
};

// Its vtable starts with ITextProvider's nine slots and adds two after them, so one pointer can
// serve both interface ids.
struct ITextProvider2 : public ITextProvider {
    virtual HRESULT STDMETHODCALLTYPE RangeFromAnnotation(IRawElementProviderSimple* annotation,
                                                          ITextRangeProvider** result) = 0;
    // Both the flag and the range are out parameters, filled in a single call.
    virtual HRESULT STDMETHODCALLTYPE GetCaretRange(BOOL* isActive,
                                                    ITextRangeProvider** result) = 0;
};

// SetValue takes a plain wide string rather than a BSTR, so its length comes from the terminating
// null.
struct IValueProvider : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* result) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* result) = 0;
};

}  // namespace korvel::ui::uia
