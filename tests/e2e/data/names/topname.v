// A sub-module TOP, first in the file, and the top module top.
module TOP(input a, output y); INV g(.I(a), .O(y)); endmodule
module top(input a, input b, output y);
  wire ia, ib, n, o;
  IPAD p1(.PAD(a)); IBUF b1(.I(a), .O(ia));
  IPAD p2(.PAD(b)); IBUF b2(.I(b), .O(ib));
  TOP s(.a(ia), .y(n));
  AND2 g(.I0(n), .I1(ib), .O(o));
  OBUF o1(.I(o), .O(y)); OPAD q1(.PAD(y));
endmodule
