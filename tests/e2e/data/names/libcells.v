// User modules spelt like library cells, each doing something else than the cell.
module and2(input a, input b, output y); XOR2 g(.I0(a), .I1(b), .O(y)); endmodule
module xor2(input a, input b, output y); AND2 g(.I0(a), .I1(b), .O(y)); endmodule
module Or2(input a, input b, output y); wire n; AND2 g(.I0(a), .I1(b), .O(n)); INV i(.I(n), .O(y)); endmodule
module inv(input a, output y); wire n; INV i1(.I(a), .O(n)); INV i2(.I(n), .O(y)); endmodule
module ibuf(input a, output y); INV i(.I(a), .O(y)); endmodule
module obuf(input a, input b, output y); OR2 g(.I0(a), .I1(b), .O(y)); endmodule
module bufgp(input a, input b, output y); XOR2 g(.I0(a), .I1(b), .O(y)); endmodule
module ld(input a, input b, output y); AND2 g(.I0(a), .I1(b), .O(y)); endmodule
module ipad(input a, output y); INV i(.I(a), .O(y)); endmodule
module top(input a, input b, input c, output y1, output y2, output y3, output y4, output y5,
           output y6, output y7, output y8, output y9, output y10);
  wire ia, ib, ic, o1, o2, o3, o4, o5, o6, o7, o8, o9, o10;
  IPAD pada(.PAD(a)); IPAD padb(.PAD(b)); IPAD padc(.PAD(c));
  IBUF bufa(.I(a), .O(ia)); IBUF bufb(.I(b), .O(ib)); IBUF bufc(.I(c), .O(ic));
  and2 u1(.a(ia), .b(ib), .y(o1));
  AND2 u2(.I0(ia), .I1(ic), .O(o2));
  xor2 u3(.a(ib), .b(ic), .y(o3));
  Or2 u4(.a(ia), .b(ic), .y(o4));
  inv u5(.a(ia), .y(o5));
  ibuf u6(.a(ib), .y(o6));
  obuf u7(.a(ib), .b(ic), .y(o7));
  bufgp u8(.a(ia), .b(ic), .y(o8));
  ld u9(.a(ib), .b(ic), .y(o9));
  ipad u10(.a(ic), .y(o10));
  OBUF ob1(.I(o1), .O(y1)); OPAD op1(.PAD(y1));
  OBUF ob2(.I(o2), .O(y2)); OPAD op2(.PAD(y2));
  OBUF ob3(.I(o3), .O(y3)); OPAD op3(.PAD(y3));
  OBUF ob4(.I(o4), .O(y4)); OPAD op4(.PAD(y4));
  OBUF ob5(.I(o5), .O(y5)); OPAD op5(.PAD(y5));
  OBUF ob6(.I(o6), .O(y6)); OPAD op6(.PAD(y6));
  OBUF ob7(.I(o7), .O(y7)); OPAD op7(.PAD(y7));
  OBUF ob8(.I(o8), .O(y8)); OPAD op8(.PAD(y8));
  OBUF ob9(.I(o9), .O(y9)); OPAD op9(.PAD(y9));
  OBUF ob10(.I(o10), .O(y10)); OPAD op10(.PAD(y10));
endmodule
