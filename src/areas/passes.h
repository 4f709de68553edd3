// The update phase: fills fields of one tagged area record, or of every
// record, and writes changed records back in place.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/settings.h"
#include "platform/byte_file.h"
#include "record/area_record.h"

// Gives the description the list holds for a tag, or false when it holds
// none.
using DescriptionLookup =
    std::function<bool(std::string_view tag, std::string_view* description)>;

// What the all-areas pass reports as it goes.
class PassProgress {
 public:
  virtual ~PassProgress() = default;
  // The pass begins.
  virtual void start() = 0;
  // The record in hand, by its tag as stored.
  virtual void area(std::string_view tag) = 0;
  // The list gave a description for it.
  virtual void found(std::string_view description) = 0;
};

// How a pass ended.
enum class PassEnd {
  kDone,
  kTagNotInConfig,  // single-area pass: no record carries the search tag
  kTagNotInList,    // single-area pass: the list has no description for it
  kReadError,
  kWriteError,
};

struct PassResult {
  PassEnd end = PassEnd::kDone;
  std::string err;  // the system's reason, for the I/O errors
};

// Sees a record the pass is done with: where it lies, its bytes as read
// and the record as it now stands.  The all-areas pass shows it every
// whole record in file order; the single-area pass the one it updated.
using RecordVisitor = std::function<void(uint64_t offset, const uint8_t* before,
                                         const AreaRecord& after)>;

// What a pass is handed.
struct PassPlan {
  DescriptionLookup lookup;  // empty: the description comes from -u
  PassProgress* progress = nullptr;
  RecordVisitor visit;  // may be empty
  bool write = true;    // false: a preview, which writes nothing
};

// Runs the single-area pass when the settings name a search tag, else the
// all-areas pass.
PassResult run_update_phase(const RunSettings& settings,
                            platform::ByteFile& config, const PassPlan& plan);
