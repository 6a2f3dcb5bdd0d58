procedure Test;
var
  v;
  i: Integer;
  f: Double;
  b: Boolean;
begin
  Print('1' + 2);                   // expect: 3
  Print('2.5' * 2);                 // expect: 5
  Print(v + 1);                     // expect: 1
  Print(v + 'x');                   // expect: x
  Print(IntToStr(42) + 'x');        // expect: 42x
  Print(StrToInt(' -17'));          // expect: -17
  Print(StrToInt('$1F'));           // expect: 31
  Print(StrToIntDef('12a', -1));    // expect: -1
  Print(FloatToStr(0.1 + 0.2));     // expect: 0.3
  Print(FloatToStr(1 / 3));         // expect: 0.333333333333333
  Print(FloatToStr(1E20));          // expect: 1E20
  Print(FloatToStr(0.00001));       // expect: 1E-5
  Print(FloatToStr(0.0001));        // expect: 0.0001
  Print(FloatToStr(-123456.75));    // expect: -123456.75
  Print(StrToFloat('3.25') * 2);    // expect: 6.5
  Print(StrToFloat(' 1e3 '));       // expect: 1000
  Print(True);                      // expect: True
  Print(IntToStr(True));            // expect: -1
  i := 2.5;                         // integers take floats rounded to even
  Print(i);                         // expect: 2
  i := 3.5;
  Print(i);                         // expect: 4
  f := 3;
  Print(f / 2);                     // expect: 1.5
  b := 'true';
  Print(b);                         // expect: True
  b := 0;
  Print(b);                         // expect: False
  Print(VarToStr(v) = '');          // expect: True
end;
