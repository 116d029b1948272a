#pragma once
// The printer's flash memory: module A, which the utility writes, and module B, which
// comes with a few sample label formats, a graphic and fonts. Items are kept by kind and
// name; storing a name again replaces the item.

#include <array>
#include <map>
#include <string>
#include <vector>

namespace vostra::sim {

enum class ItemKind { LabelFormat, Graphic, Font };

struct FlashItem {
  std::string name;
  std::string data;
  char typeLetter = 0;  // graphics: P, p (PCX), I, i (IMG); lower case for inverted
};

enum class Module { A, B };

class FlashStore {
 public:
  // Module A empty, module B with its samples: what a printer has out of the box.
  static FlashStore factoryContents();

  void put(Module module, ItemKind kind, FlashItem item);
  void clear(Module module);
  // Every item of module B is copied into A, replacing items of the same name.
  void copyModuleBToA();

  // Items of one kind in one module, sorted by name.
  std::vector<FlashItem> items(Module module, ItemKind kind) const;
  // Looks in module A, then B.
  const FlashItem* find(ItemKind kind, const std::string& name) const;

  bool operator==(const FlashStore&) const = default;

 private:
  using Shelf = std::map<std::string, FlashItem>;
  using Contents = std::array<Shelf, 3>;  // indexed by ItemKind
  Contents& contents(Module module) { return module == Module::A ? moduleA_ : moduleB_; }
  const Contents& contents(Module module) const { return module == Module::A ? moduleA_ : moduleB_; }
  Contents moduleA_;
  Contents moduleB_;
};

char moduleLetter(Module module);
char kindLetter(ItemKind kind);  // L, G, F as in the directory request

}  // namespace vostra::sim
