procedure Test;
var
  n: Integer;
begin
  try
    n := StrToInt('abc');
  except
    Print('caught: ' + ExceptionMessage);   // expect: caught: 'abc' is not a valid integer value
  end;
  try
    try
      Print('body');                         // expect: body
      raise Exception.Create('boom');
    finally
      Print('finally');                      // expect: finally
    end;
  except
    on E: EConvertError do Print('wrong handler');
    on E: Exception do Print(E.ClassName + ': ' + E.Message);  // expect: Exception: boom
  end;
  try
    n := 1 div 0;
  except
    on EConvertError do Print('no');
    on E: EIntError do Print('int error: ' + E.Message);       // expect: int error: Division by zero
  end;
  try
    raise EConvertError.CreateFmt('bad %s %d', ['value', 7]);
  except
    on E: EConvertError do Print(E.Message);                   // expect: bad value 7
  end;
  try
    Reraise;
  except
    Print('outer: ' + ExceptionMessage);                       // expect: inner
                                                               // expect: outer: again
  end;
  try
    StrToInt('x');
  except
    on E: EDivByZero do Print('no');
  else
    Print('else part');                                        // expect: else part
  end;
  Print(FinallyOnExit);                                        // expect: finally on exit
                                                               // expect: 1
  for n := 1 to 3 do
    try
      if n = 2 then Break;
    finally
      Print('loop finally ' + IntToStr(n));                    // expect: loop finally 1
                                                               // expect: loop finally 2
    end;
end;

procedure Reraise;
begin
  try
    raise Exception.Create('again');
  except
    Print('inner');
    raise;
  end;
end;

function FinallyOnExit: Integer;
begin
  Result := 1;
  try
    Exit;
  finally
    Print('finally on exit');
  end;
  Result := 2;
end;
