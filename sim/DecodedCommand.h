#pragma once
// What the printer made of the bytes it received, one value per command.

#include <cstddef>
#include <string>
#include <variant>

namespace vostra::sim {

enum class Naming { FileName, MemId, NameInFile };

// Label format data followed by a store command; `name` is the key it is stored under
// (for MEMID the number as two digits), `asSent` the name or number as it came.
struct StoreFormat {
  Naming naming = Naming::FileName;
  std::string name;
  std::string asSent;
  std::string data;
};

struct ImageHeader {
  char typeLetter = 'P';
  std::string name;
};

enum class ImageEndReason { Format, Empty, Silence };

struct StoreImage {
  char typeLetter = 'P';
  std::string name;
  std::string data;
  ImageEndReason end = ImageEndReason::Format;
};

struct ClearModuleA {};
struct CopyModuleBToA {};
struct DirectoryRequest {
  char typeLetter = 'L';
};
struct PrintStoredFormat {
  std::string name;
};
struct LabelSample {};
struct ImageSample {
  std::string name;
};
// Label format data that no store command claimed before the next command.
struct DiscardedData {
  std::size_t bytes = 0;
};
// A line that began with STX but is none of the commands above; it is kept as label
// format data (a format may carry commands of its own).
struct UnknownCommand {
  std::string line;
};

using DecodedCommand = std::variant<StoreFormat, ImageHeader, StoreImage, ClearModuleA, CopyModuleBToA,
                                    DirectoryRequest, PrintStoredFormat, LabelSample, ImageSample, DiscardedData,
                                    UnknownCommand>;

}  // namespace vostra::sim
