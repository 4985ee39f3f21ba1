// The xlsx reader on any bytes: every sheet, every row, or a WorkbookError.
#include "conversion/xlsx.h"
#include "fuzz/support.h"

using namespace halvora::conversion::xlsx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        Workbook book = Workbook::open(halvora::fuzz::input_file(data, size, ".xlsx"), Limits{1u << 24});
        for (std::size_t s = 0; s < book.sheet_names().size(); ++s) {
            Sheet sheet = book.sheet(s);
            for (std::size_t r = 1; r <= sheet.last_row() && r <= 2000; ++r) sheet.row(r);
        }
    } catch (const WorkbookError&) {
    }
    return 0;
}
