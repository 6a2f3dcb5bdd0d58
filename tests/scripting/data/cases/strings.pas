procedure Test;
var
  s: string;
begin
  s := '  Tower  ';
  Print('[' + Trim(s) + ']');             // expect: [Tower]
  Print('[' + TrimLeft(s) + ']');         // expect: [Tower  ]
  Print('[' + TrimRight(s) + ']');        // expect: [  Tower]
  Print(UpperCase('Lufthansa 123'));      // expect: LUFTHANSA 123
  Print(LowerCase('DLH'));                // expect: dlh
  Print(UpperCase('straße'));             // expect: STRAßE
  Print(AnsiUpperCase('müller'));         // expect: MÜLLER
  Print(Length('Müller'));                // expect: 6
  Print(Copy('abcdef', 2, 3));            // expect: bcd
  Print(Copy('abc', 2, 10));              // expect: bc
  Print(Copy('abc', 0, 2));               // expect: ab
  Print(Copy('abc', 5, 1) = '');          // expect: True
  Print(Copy('abcdef', 3));               // expect: cdef
  Print(Pos('lo', 'hello'));              // expect: 4
  Print(Pos('x', 'hello'));               // expect: 0
  s := 'abcdef';
  Delete(s, 2, 2);
  Print(s);                               // expect: adef
  Insert('XY', s, 2);
  Print(s);                               // expect: aXYdef
  Insert('!', s, 100);
  Print(s);                               // expect: aXYdef!
  Print(Chr(65) + Chr(252));              // expect: Aü
  Print(Ord('A') + Ord(True));            // expect: 66
  Print(QuotedStr('it''s'));              // expect: 'it''s'
  Print(StringOfChar('-', 5));            // expect: -----
  Print(SameText('ATC', 'atc'));          // expect: True
  Print(CompareText('a', 'B'));           // expect: -1
  Print(IntToHex(255, 4));                // expect: 00FF
end;
