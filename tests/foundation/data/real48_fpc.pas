program gen;
{ Six-byte reals with the double Free Pascal decodes them to. }
{$mode objfpc}
uses SysUtils;
type TB8 = array[0..7] of byte; TB6 = array[0..5] of byte;
var
  i, k: integer;
  d: double;
  r: real48;
  db: TB8 absolute d;
  rb: TB6 absolute r;
  s: string;
begin
  RandSeed := 48;
  for i := 1 to 1000 do
  begin
    for k := 0 to 5 do rb[k] := Random(256);
    if i <= 4 then rb[0] := 0;         { exponent 0 is zero whatever follows }
    if i in [5, 6] then rb[0] := 1;    { smallest exponent }
    if i in [7, 8] then rb[0] := 255;  { largest exponent }
    d := Real2Double(r);
    s := '';
    for k := 0 to 5 do s := s + IntToHex(rb[k], 2);
    s := s + ' ';
    for k := 7 downto 0 do s := s + IntToHex(db[k], 2);
    writeln(s);
  end;
end.
