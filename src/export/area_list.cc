/*
 * Holds the one table of area-list formats, draws the command-line options from it in its order,
 * and decides from a record's bytes alone whether it gets a line.
 */
#include "export/area_list.h"

#include "export/fidoconfig_list.h"
#include "export/squish_list.h"
#include "record/coding.h"

const AreaListFormat* const kAreaListFormats[] = {
    &kSquishFormat,
    &kFidoconfigFormat,
};
const size_t kAreaListFormatCount = std::size(kAreaListFormats);

std::vector<AreaListOption> area_list_options() {
  std::vector<AreaListOption> options;
  for (const AreaListFormat* format : kAreaListFormats) {
    options.push_back(format->option);
  }
  return options;
}

AreaLeftOut area_left_out(const uint8_t* record) {
  // The flag is tested first: a flagged record without a path is kByFlag.
  if (decode_u8(record, kExtraAttributes) & kExtraNoSquish) {
    return AreaLeftOut::kByFlag;
  }
  if (decode_text(record, kBasePath).empty()) {
    return AreaLeftOut::kNoPath;
  }
  return AreaLeftOut::kNo;
}
