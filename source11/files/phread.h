#pragma once
// The connection records of a layout's tiles: one record for every driven input of a
// physical resource, naming the input and, nested in it, the output that drives it.
//
//   (FUNIN X1 (MUXOUT 0 6 11 0 PFU_X1 0 ))        an input of a cell's function unit
//   (MUXOUT 0 6 10 0 NORTH 6 (FUNOUT 0))          input 0 of a tile multiplexer
//   (MUXIN 3 0 0 1 NORTH 5 (GLOBAL GLOBAL_RDEN))  input 0 of a chip-edge multiplexer
//   (IOBDTOPADA BOTTOM 6 (MUXOUT ...))            an input of an I/O block
//
// The resources write their own references (PhConn::writeInputRef, writeOutputRef); the
// tiles find the input of a record with the readers below, and the input reads the driver
// reference (PhInput::readKeyword), checking it against the device's wiring.
//
// Every field is checked before it is used: a record that names no resource of the die is
// an ERROR with the file and line (raising the status to 3) and is skipped whole.

#include <iosfwd>

namespace tw {

class HighTile;
class LowTile;
class NewTile;
class PhCoord;
class Thing;

// Reports a record whose fields name nothing the die holds (ERROR 49950 with the keyword,
// the line and the file; the context's description), raises the status to 3 and skips the
// rest of the record.
void skipBadLayoutRecord(std::istream& in, int& status, const char* keyword, Thing* context,
                         int line);

// FUNIN inside a cell: the pin name, then the driver reference into that input of the
// cell's function unit (made when absent).
void readFunctionInputRecord(LowTile& cell, int& status, std::istream& in);
// MUXOUT (a tile multiplexer) or MUXIN (a chip-edge one) inside any tile: the designator,
// then the driver reference into the multiplexer's input.
void readMuxInputRecord(NewTile& tile, bool edge, int& status, std::istream& in);
// IOBENTOPADA, IOBENTOPADA_B, IOBDTOPADA, IOBDFORPADB inside the top tile: the I/O block's
// side and position, then the driver reference. The keyword sets the enable's polarity.
// False for another keyword.
bool readIobInputRecord(HighTile& top, const char* keyword, int& status, std::istream& in);

// Reads a kind word (MAGICMUX, FARMUX, OUTMUX, NEARMUX, ROUTEMUX, EDGEMUX, PFUMUX, PFU,
// PIOB, GLOB, PAD; whole and case-sensitive) and the tagged fields of that kind. Nothing
// read leaves `result` as it was; an unknown word sets it to null. Otherwise `result`
// receives a new coordinate from the pool, the caller's to delete, and the answer is
// whether its fields were complete.
bool readCoordinate(std::istream& in, PhCoord*& result);

}  // namespace tw
