/*
 * Applies each decoded command to the flash contents it owns. apply picks the branch for the
 * command's type at compile time; branches that alter the flash then call changed, which saves the
 * whole store if there is a state path. Print requests only leave a transcript line, and a
 * directory request returns its lines for the caller to send.
 */
#include "Printer.h"

#include <stdexcept>
#include <type_traits>

#include "DirectoryListing.h"
#include "StateFile.h"

namespace vostra::sim {

Printer::Printer(FlashStore store, std::string statePath, Transcript& transcript)
    : store_(std::move(store)), statePath_(std::move(statePath)), transcript_(transcript) {}

std::optional<std::vector<std::string>> Printer::apply(const DecodedCommand& command) {
  return std::visit(
      [this](const auto& c) -> std::optional<std::vector<std::string>> {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, StoreFormat>) {
          store_.put(Module::A, ItemKind::LabelFormat, {c.name, c.data, 0});
          // Not part of the state file: after a restart a label sample reports an empty name and
          // found=no until a named format is stored.
          lastStoredFormat_ = c.name;
          changed();
        } else if constexpr (std::is_same_v<C, StoreImage>) {
          store_.put(Module::A, ItemKind::Graphic, {c.name, c.data, c.typeLetter});
          changed();
        } else if constexpr (std::is_same_v<C, ClearModuleA>) {
          store_.clear(Module::A);
          changed();
        } else if constexpr (std::is_same_v<C, CopyModuleBToA>) {
          store_.copyModuleBToA();
          changed();
        } else if constexpr (std::is_same_v<C, DirectoryRequest>) {
          auto kind = kindForDirectoryLetter(c.typeLetter);
          // An empty list still counts as an answer, unlike nullopt, which tells the caller that
          // none is wanted.
          if (!kind) return std::vector<std::string>{};
          return directoryLines(store_, *kind);
        } else if constexpr (std::is_same_v<C, PrintStoredFormat>) {
          print("stored", c.name, store_.find(ItemKind::LabelFormat, c.name) != nullptr);
        } else if constexpr (std::is_same_v<C, LabelSample>) {
          print("sample", lastStoredFormat_, !lastStoredFormat_.empty());
        } else if constexpr (std::is_same_v<C, ImageSample>) {
          print("image", c.name, store_.find(ItemKind::Graphic, c.name) != nullptr);
        }
        // Commands with no branch above, such as ImageHeader and DiscardedData, end here with no
        // effect.
        return std::nullopt;
      },
      command);
}

void Printer::changed() {
  if (statePath_.empty()) return;
  try {
    // A failed save is noted and the run goes on with the change in memory.
    saveState(statePath_, store_);
  } catch (const std::runtime_error& error) {
    transcript_.event("NOTE", std::string("state not saved: ") + error.what());
  }
}

void Printer::print(const char* kind, const std::string& name, bool found) {
  transcript_.event("PRINT", std::string("kind=") + kind + " name=" + quoted(name) + " found=" + (found ? "yes" : "no"));
}

}  // namespace vostra::sim
