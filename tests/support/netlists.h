#pragma once
// Small netlists that tests of several folders open.

namespace tw::test {

// A two-level netlist: block TOP holds two instances, U1 and U2, of block SUB (one inverter).
inline const char kTwoLevelNetlist[] = R"((edif twolevel
  (external LIB
    (cell INV (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell OBUF (view V (interface (port I (direction INPUT)) (port O (direction OUTPUT)))))
    (cell IPAD (view V (interface (port PAD (direction OUTPUT)))))
    (cell OPAD (view V (interface (port PAD (direction INPUT))))))
  (library DESIGN
    (cell SUB (view V (interface (port A (direction INPUT)) (port Y (direction OUTPUT)))
      (contents
        (instance N1 (viewRef V (cellRef INV (libraryRef LIB))))
        (net A (joined (portRef A) (portRef I (instanceRef N1))))
        (net Y (joined (portRef Y) (portRef O (instanceRef N1)))))))
    (cell TOP (view V (interface (port IN (direction INPUT)) (port OUT (direction OUTPUT)))
      (contents
        (instance P1 (viewRef V (cellRef IPAD (libraryRef LIB))))
        (instance B1 (viewRef V (cellRef IBUF (libraryRef LIB))))
        (instance U1 (viewRef V (cellRef SUB (libraryRef DESIGN))))
        (instance U2 (viewRef V (cellRef SUB (libraryRef DESIGN))))
        (instance B2 (viewRef V (cellRef OBUF (libraryRef LIB))))
        (instance P2 (viewRef V (cellRef OPAD (libraryRef LIB))))
        (net IN (joined (portRef IN) (portRef PAD (instanceRef P1)) (portRef I (instanceRef B1))))
        (net M (joined (portRef O (instanceRef B1)) (portRef A (instanceRef U1))))
        (net K (joined (portRef Y (instanceRef U1)) (portRef A (instanceRef U2))))
        (net L (joined (portRef Y (instanceRef U2)) (portRef I (instanceRef B2))))
        (net OUT (joined (portRef OUT) (portRef O (instanceRef B2)) (portRef PAD (instanceRef P2))))))))
  (design twolevel (cellRef TOP (libraryRef DESIGN))))
)";

}  // namespace tw::test
