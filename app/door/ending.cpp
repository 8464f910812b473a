/*
 * Builds the text of the fatal report from a failure's code and its site.
 */
#include "app/door/ending.h"

RuntimeErrorReport FormatRuntimeError(IoErrorCode code, CheckSite site) {
    RuntimeErrorReport report{};
    CountedString text = Text("Runtime error ");
    Append(text, DecimalText(code).View());
    Append(text, " at ");
    const auto location = static_cast<std::uint32_t>(site);
    char hex[8];
    // The highest four bits come first: site 26 gives 0000001A.
    for (int i = 0; i < 8; ++i) hex[i] = "0123456789ABCDEF"[(location >> (28 - 4 * i)) & 0xF];
    Append(text, std::string_view(hex, 8));
    Append(text, " TID=1.\r\n");
    // 35 fixed characters and a code of at most 11 fit the 48.
    for (int i = 0; i < text.length; ++i) report.text[i] = text.text[i];
    report.length = text.length;
    return report;
}
