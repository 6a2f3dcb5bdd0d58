var Kept;
procedure Run;
var i: Integer;
begin
  Combo.ItemKey := GetComboBoxID(Combo) + 1;
  Kept := Combo;
  ObjectColor := RGB(10, 20, 30);
  atcmessage := SubString(atcmessage, 1, 6) + ' ' + IntToStr(Kept.ItemKey);
  try
    i := rangemin;
  except
    on E: Exception do atcmessage := E.Message;
  end;
  rangemin := 1;
end;
