// The library cells the netlists use, as black boxes: yosys writes them into the external library.
(* blackbox *) module AND2(input I0, input I1, output O); endmodule
(* blackbox *) module OR2(input I0, input I1, output O); endmodule
(* blackbox *) module XOR2(input I0, input I1, output O); endmodule
(* blackbox *) module INV(input I, output O); endmodule
(* blackbox *) module IBUF(input I, output O); endmodule
(* blackbox *) module OBUF(input I, output O); endmodule
(* blackbox *) module IPAD(output PAD); endmodule
(* blackbox *) module OPAD(input PAD); endmodule
(* blackbox *) module BUFGP(input I, output O); endmodule
(* blackbox *) module LD(input D, input G, output Q); endmodule
