procedure Test;
var
  i, sum: Integer;
  s: string;
begin
  sum := 0;
  for i := 1 to 10 do
    sum := sum + i;
  Print(sum);                 // expect: 55
  s := 'It''s ' + IntToStr(sum) + #33;
  Print(s);                   // expect: It's 55!
  Print(1 / 4);               // expect: 0.25
  Print(7 div 2 * 2 + 7 mod 2); // expect: 7
end;
