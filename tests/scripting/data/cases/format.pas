procedure Test;
begin
  Print(Format('%d items', [3]));                  // expect: 3 items
  Print(Format('%s/%s', ['a', 'b']));              // expect: a/b
  Print(Format('%f', [2.5]));                      // expect: 2.50
  Print(Format('%.1f', [2.25]));                   // expect: 2.2
  Print(Format('%.3f', [1]));                      // expect: 1.000
  Print(Format('%x', [255]));                      // expect: FF
  Print(Format('%x', [-1]));                       // expect: FFFFFFFF
  Print(Format('[%5d|%-5d]', [42, 42]));           // expect: [   42|42   ]
  Print(Format('%.3d', [7]));                      // expect: 007
  Print(Format('%5.1f%%', [99.44]));               // expect:  99.4%
  Print(Format('%e', [1234.5]));                   // expect: 1.23450000000000E+003
  Print(Format('%n', [1234567.891]));              // expect: 1,234,567.89
  Print(Format('%1:s %0:s', ['world', 'hello']));  // expect: hello world
  Print(Format('%*d', [4, 1]));                    // expect:    1
  Print(Format('%.2s', ['abc']));                  // expect: ab
  Print(Format('%d', 5));                          // expect: 5
  Print(Format('no args', []));                    // expect: no args
end;
