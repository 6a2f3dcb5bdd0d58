// ShowMessage goes through the program's message seam.
procedure Test;
begin
  ShowMessage('Hello ' + IntToStr(3));   // expect: shown: Hello 3
end;
