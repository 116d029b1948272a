/*
 * Keeps each module as an array of maps, with the ItemKind value as the array position. The maps
 * order items by name, which gives items() its sorting. find() stops at the first match, so an
 * item in module A hides one of the same name in B.
 */
#include "FlashStore.h"

namespace vostra::sim {
namespace {

// Relies on the enumerators running from 0 to 2; another kind would also need a larger Contents
// array.
std::size_t index(ItemKind kind) { return static_cast<std::size_t>(kind); }

// A label format body as the printer keeps it: the lines between the start of a label
// and its end.
std::string sampleFormat(const std::string& title) {
  return "\x02L\r\nD11\r\nH10\r\n1911000001000100" + title + "\r\nE\r\n";
}

}  // namespace

FlashStore FlashStore::factoryContents() {
  FlashStore store;
  for (const char* title : {"DEMO", "PRICE TAG", "SHIPPING"})
    store.put(Module::B, ItemKind::LabelFormat, {title, sampleFormat(title), 0});
  // A 1 x 1 monochrome PCX image: header, one run of one white byte.
  std::string dot(128, '\0');
  dot[0] = 0x0A, dot[1] = 5, dot[2] = 1, dot[3] = 1, dot[65] = 1, dot[66] = 2;
  dot += std::string("\xC2\xFF", 2);
  store.put(Module::B, ItemKind::Graphic, {"DOT", dot, 'P'});
  for (const char* font : {"MONO 12", "SANS 10", "SANS BOLD 14"})
    store.put(Module::B, ItemKind::Font, {font, std::string(256, '\0'), 0});
  return store;
}

void FlashStore::put(Module module, ItemKind kind, FlashItem item) {
  std::string name = item.name;
  // The key is a copy of the item's own name, so the two agree. operator[] creates an entry for a
  // new name, and the assignment replaces an old item whole.
  contents(module)[index(kind)][name] = std::move(item);
}

void FlashStore::clear(Module module) {
  for (auto& shelf : contents(module)) shelf.clear();
}

void FlashStore::copyModuleBToA() {
  // This merges: items in A whose names B lacks stay as they are.
  for (std::size_t kind = 0; kind < moduleB_.size(); ++kind)
    for (const auto& [name, item] : moduleB_[kind]) moduleA_[kind][name] = item;
}

std::vector<FlashItem> FlashStore::items(Module module, ItemKind kind) const {
  std::vector<FlashItem> result;
  for (const auto& [name, item] : contents(module)[index(kind)]) result.push_back(item);
  return result;
}

const FlashItem* FlashStore::find(ItemKind kind, const std::string& name) const {
  for (Module module : {Module::A, Module::B}) {
    const Shelf& shelf = contents(module)[index(kind)];
    // The pointer leads into the map, so it holds only until the item is cleared or the store goes
    // away.
    if (auto found = shelf.find(name); found != shelf.end()) return &found->second;
  }
  return nullptr;
}

char moduleLetter(Module module) { return module == Module::A ? 'A' : 'B'; }

char kindLetter(ItemKind kind) {
  switch (kind) {
    case ItemKind::LabelFormat: return 'L';
    case ItemKind::Graphic: return 'G';
    case ItemKind::Font: return 'F';
  }
  return '?';
}

}  // namespace vostra::sim
