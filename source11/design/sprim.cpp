#include "design/sprim.h"

namespace tw {

namespace {

struct ElementTypeRow {
  const char* name;
  int inputs;
  bool buffer;
};

const ElementTypeRow kElementTypes[ElementType::kCount] = {
    {"Undef", 0, false}, {"MUX", 3, false},    {"AND", 2, false},   {"BUF", 1, true},
    {"ONE", 0, false},   {"OR", 2, false},     {"REG", 3, false},   {"XOR", 2, false},
    {"ZERO", 0, false},  {"IBUF", 1, true},    {"OBUF", 2, false},  {"CBUF", 1, true},
    {"PULLUP", 1, true}, {"PULLDOWN", 1, true}};

const ElementTypeRow& rowOf(ElementType type) {
  return kElementTypes[type.value() < ElementType::kCount ? type.value() : 0];
}

}  // namespace

const char* ElementType::name() const { return rowOf(*this).name; }

String Primitive::describe() const { return String::format("Primitive %s", name().c_str()); }
int Primitive::inputCount() const { return rowOf(type_).inputs; }
bool Primitive::isBufferType() const { return rowOf(type_).buffer; }
String Primitive::libraryCellName() const { return String(); }

}  // namespace tw
