// The test clock stands at 2024-03-15 13:45:30.250.
procedure Test;
var
  d: TDateTime;
begin
  Print(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', Now));  // expect: 2024-03-15 13:45:30.250
  Print(FormatDateTime('dd/mm/yy', Date));                // expect: 15-03-24
  Print(FormatDateTime('hh:mm', Time));                   // expect: 13:45
  Print(FormatDateTime('dddd, d. mmmm yyyy', Now));       // expect: Friday, 15. March 2024
  Print(FormatDateTime('ddd mmm h:n:s am/pm', Now));      // expect: Fri Mar 1:45:30 pm
  Print(FormatDateTime('"Time:" hh''h''', Now));          // expect: Time: 13h
  d := EncodeDate(1899, 12, 30);
  Print(FloatToStr(d));                                   // expect: 0
  d := EncodeDate(2000, 2, 29) + EncodeTime(6, 0, 0, 0);
  Print(FloatToStr(d));                                   // expect: 36585.25
  Print(DateTimeToStr(d));                                // expect: 2000-02-29 06:00:00
  Print(DateToStr(d + 1));                                // expect: 2000-03-01
  Print(TimeToStr(d));                                    // expect: 06:00:00
  Print(d);                                               // expect: 2000-02-29 06:00:00
  Print(Round(Date - EncodeDate(2024, 1, 1)));            // expect: 74
end;
