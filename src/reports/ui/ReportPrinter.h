#pragma once
// The printer the views print on: one printer for the whole program, kept
// between prints so that a dialog's choice stays for the next print.
class QPrinter;

namespace vesk {

QPrinter &ProgramPrinter();

} // namespace vesk
