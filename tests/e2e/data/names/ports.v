// Ports whose names meet once upper-cased, in a sub-module and at the top.
module sub(input a, input A, output y, output Y);
  AND2 g1(.I0(a), .I1(A), .O(y));
  XOR2 g2(.I0(a), .I1(A), .O(Y));
endmodule
module top(input a, input A, output y, output Y);
  wire ia, iA, oy, oY;
  IPAD p1(.PAD(a)); IBUF b1(.I(a), .O(ia));
  IPAD p2(.PAD(A)); IBUF b2(.I(A), .O(iA));
  sub s(.a(ia), .A(iA), .y(oy), .Y(oY));
  OBUF o1(.I(oy), .O(y)); OPAD q1(.PAD(y));
  OBUF o2(.I(oY), .O(Y)); OPAD q2(.PAD(Y));
endmodule
