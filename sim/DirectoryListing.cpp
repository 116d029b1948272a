/*
 * Formats the stored items of one kind as text, module A before B, in the order items() returns
 * them. A directory letter is first mapped to a kind, which directoryLines then takes.
 */
#include "DirectoryListing.h"

#include <cstdio>

namespace vostra::sim {
namespace {

std::string kindText(ItemKind kind, char typeLetter) {
  switch (kind) {
    case ItemKind::LabelFormat: return "LBL";
    case ItemKind::Font: return "FNT";
    // A graphic leaves the switch here because its text depends on the type letter as well.
    case ItemKind::Graphic: break;
  }
  switch (typeLetter) {
    case 'P': return "PCX";
    case 'p': return "pcx";
    case 'I': return "IMG";
    case 'i': return "img";
  }
  return "???";
}

std::string lineFor(Module module, ItemKind kind, const FlashItem& item) {
  char size[16];
  std::snprintf(size, sizeof size, "%7zu", item.data.size());
  std::string name = item.name;
  // Pads only, since an unconditional resize would cut longer names; those push the size column to
  // the right instead.
  if (name.size() < 16) name.resize(16, ' ');
  return std::string(1, moduleLetter(module)) + " " + kindText(kind, item.typeLetter) + " " + name + " " + size;
}

}  // namespace

std::optional<ItemKind> kindForDirectoryLetter(char letter) {
  switch (letter) {
    case 'L': return ItemKind::LabelFormat;
    case 'G': return ItemKind::Graphic;
    case 'F': return ItemKind::Font;
  }
  return std::nullopt;
}

std::vector<std::string> directoryLines(const FlashStore& store, ItemKind kind) {
  std::vector<std::string> lines;
  for (Module module : {Module::A, Module::B})
    for (const FlashItem& item : store.items(module, kind)) lines.push_back(lineFor(module, kind, item));
  return lines;
}

}  // namespace vostra::sim
