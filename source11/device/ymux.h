#pragma once
// PhYMux: the multiplexer inside a cell's function unit that selects what the Y outputs
// carry. It exists only while the delay of a function unit is worked out (on the stack of
// the delay operations); it has no coordinate, select code or configuration of its own.

#include "device/mux.h"

namespace tw {

class PhYMux : public PhMux {
public:
  // Drawing in a layout editor (draw/phdraw.cpp).
  void draw(DrawManager& dm) override;   // a fatal report
  PhYMux(AObject* cell, int x, int y) : PhMux(cell), x_(x), y_(y) {}

  int x() const { return x_; }
  int y() const { return y_; }

  // Not a resource of the tile tree: each is a fatal report.
  PhCoord* coord() override;
  const PhCoord* constCoord() const override;
  bool computeConfig() override;
  void writeConfig() override;

  // Adds the delay at the Y multiplexer's output (timing/dlysite): from the X inputs and the
  // register output Q by the cell's selectors, and the select terms of Q. Pass the delays by
  // input index X1, X2, X3; invalid ones add nothing.
  void yMuxDelay(ElemDelay& result, const ElemDelay inputs[3], const ElemDelay& q);

private:
  int32_t x_;
  int32_t y_;
};

}  // namespace tw
