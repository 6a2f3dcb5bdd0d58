procedure Test;
var
  i, n: Integer;
  s: string;
begin
  for i := 1 to 3 do Print(i);              // expect: 1
                                            // expect: 2
                                            // expect: 3
  for i := 3 downto 2 do Print(i);          // expect: 3
                                            // expect: 2
  for i := 5 to 4 do Print('never');
  s := '';
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then Continue;
    if i > 7 then Break;
    s := s + IntToStr(i);
  end;
  Print(s);                                 // expect: 1357
  n := 0;
  while n < 100 do n := n * 2 + 1;
  Print(n);                                 // expect: 127
  repeat
    n := n - 100;
  until n < 0;
  Print(n);                                 // expect: -73
  for i := 0 to 6 do
    case i of
      0: Print('zero');                     // expect: zero
      1, 2: Print('one or two');            // expect: one or two
                                            // expect: one or two
      3..4: begin Print('three'); Print('to four') end;  // expect: three
                                            // expect: to four
                                            // expect: three
                                            // expect: to four
    else
      Print('other ' + IntToStr(i));        // expect: other 5
                                            // expect: other 6
    end;
  case 'b' of
    'a': Print('a');
    'b'..'d': Print('b to d');              // expect: b to d
  end;
  if True then if False then Print('x') else Print('inner else');  // expect: inner else
  Print(FirstEven(7));                      // expect: 8
  Print(Steps);                             // expect: 3
end;

function FirstEven(start: Integer): Integer;
begin
  Result := start;
  while True do
  begin
    if Result mod 2 = 0 then Exit;
    Result := Result + 1;
  end;
  Result := -1;
end;

function Steps: Integer;
var k: Integer;
begin
  k := 0;
  repeat
    k := k + 1;
    if k = 3 then Exit(k);
  until False;
end;
