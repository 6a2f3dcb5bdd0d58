procedure Test;
var s: string;
begin
  s := 'abc';
  try s[5] := 'x'; except end;
  try s := s + 1; except on E: EConvertError do s := E.ClassName; end;
  raise EDivByZero.CreateFmt('%s %d %.2f %x', [s, 1, 2.5, 255]);
end;
