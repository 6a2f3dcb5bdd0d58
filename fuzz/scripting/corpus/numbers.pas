procedure Test;
var
  i: Integer;
  x;
begin
  Print(Abs(-5));                   // expect: 5
  Print(Abs(-2.5));                 // expect: 2.5
  Print(Round(2.5));                // expect: 2
  Print(Round(3.5));                // expect: 4
  Print(Round(-2.5));               // expect: -2
  Print(Trunc(-2.7));               // expect: -2
  Print(Int(2.7));                  // expect: 2
  Print(Frac(2.75));                // expect: 0.75
  Print(Sqr(12));                   // expect: 144
  Print(Sqrt(2.25));                // expect: 1.5
  Print(Odd(3));                    // expect: True
  i := 10;
  Inc(i);
  Dec(i, 3);
  Print(i);                         // expect: 8
  x := 1.5;
  Inc(x);
  Print(x);                         // expect: 2.5
end;
