procedure Test;
var
  s: string;
  b: Boolean;
begin
  Print(2 + 3 * 4);                 // expect: 14
  Print((2 + 3) * 4);               // expect: 20
  Print(-2 * -3);                   // expect: 6
  Print(10 - 2 - 3);                // expect: 5
  Print(7 / 2);                     // expect: 3.5
  Print(-7 div 2);                  // expect: -3
  Print(-7 mod 2);                  // expect: -1
  Print(1 shl 4 or 1);              // expect: 17
  Print($FF shr 4);                 // expect: 15
  Print($0F and 6 xor 1);           // expect: 7
  Print(not 0);                     // expect: -1
  Print(2147483647 + 1);            // expect: 2147483648
  Print(-2147483648);               // expect: -2147483648
  Print($FFFFFFFF);                 // expect: -1
  Print(1.5E3 + 0.25);              // expect: 1500.25
  b := (1 < 2) and not (3 > 4);
  Print(b);                         // expect: True
  Print((1 = 1) xor (2 = 2));       // expect: False
  Print(False and (1 div 0 = 0));   // expect: False
  Print(True or (1 div 0 = 0));     // expect: True
  Print('abc' < 'abd');             // expect: True
  Print('a' = 'A');                 // expect: False
  Print('Zebra' < 'apple');         // expect: True
  Print(3 in [1, 3..5]);            // expect: True
  Print(6 in [1, 3..5]);            // expect: False
  Print('c' in ['a'..'z']);         // expect: True
  s := 'hello';
  Print(s[1] + s[5]);               // expect: ho
  s[1] := 'j';
  Print(s);                         // expect: jello
  Print('line'#13#10'two' = 'line' + Chr(13) + Chr(10) + 'two');  // expect: True
  Print(#$41#66'C');                // expect: ABC
  Print('say ''hi''');              // expect: say 'hi'
  Print(1 = 1.0);                   // expect: True
  Print(nil = nil);                 // expect: True
  Print(MaxInt);                    // expect: 2147483647
end;
