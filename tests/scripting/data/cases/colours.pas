// Colours are window-system values 0x00BBGGRR.
procedure Test;
begin
  Print(IntToHex(clBlack, 6) + ' ' + IntToHex(clMaroon, 6) + ' ' + IntToHex(clGreen, 6) + ' ' + IntToHex(clOlive, 6));
  // expect: 000000 000080 008000 008080
  Print(IntToHex(clNavy, 6) + ' ' + IntToHex(clPurple, 6) + ' ' + IntToHex(clTeal, 6) + ' ' + IntToHex(clGray, 6));
  // expect: 800000 800080 808000 808080
  Print(IntToHex(clSilver, 6) + ' ' + IntToHex(clRed, 6) + ' ' + IntToHex(clLime, 6) + ' ' + IntToHex(clYellow, 6));
  // expect: C0C0C0 0000FF 00FF00 00FFFF
  Print(IntToHex(clBlue, 6) + ' ' + IntToHex(clFuchsia, 6) + ' ' + IntToHex(clAqua, 6) + ' ' + IntToHex(clWhite, 6));
  // expect: FF0000 FF00FF FFFF00 FFFFFF
  Print(IntToHex(clLtGray, 6) + ' ' + IntToHex(clDkGray, 6) + ' ' + IntToHex(clMoneyGreen, 6));
  // expect: C0C0C0 808080 C0DCC0
  Print(IntToHex(clSkyBlue, 6) + ' ' + IntToHex(clCream, 6) + ' ' + IntToHex(clMedGray, 6));
  // expect: F0CAA6 F0FBFF A4A0A0
  Print(IntToHex(RGB(255, 128, 1), 6));   // expect: 0180FF
  Print(RGB(0, 0, 255) = clBlue);         // expect: True
  Print(CLRED);                           // expect: 255
end;
