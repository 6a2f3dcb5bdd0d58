program Declarations;
uses SysUtils, Classes;

{ Global constants and variables, typed and untyped. }
const
  Greeting = 'Hello';
  Limit: Integer = 3;
var
  Counter: Integer;
  Anything;
  Started: string = 'no';

(* The main block below runs once, before the first routine the program calls. *)

procedure Test;
var
  a, b: Integer;
  s: string;
begin
  Print(Started);                  // expect: yes
  Print(Greeting + ', ' + Later(2)); // expect: Hello, later 4
  Print(Twice(21));                // expect: 42
  Print(ByName(5));                // expect: 6
  a := 1;
  b := 2;
  Swap(a, b);
  Print(IntToStr(a) + IntToStr(b)); // expect: 21
  Print(WithDefault(1));           // expect: 11
  Print(WithDefault(1, 2));        // expect: 3
  Anything := 'text';
  Print(Anything);                 // expect: text
  Anything := 12;
  Print(Anything + 1);             // expect: 13
  s := 12;                         // a string variable keeps a string
  Print(s + '3');                  // expect: 123
  a := '7';                        // an integer variable keeps an integer
  Print(a + 3);                    // expect: 10
  Inc(Counter, Limit);
  Print(Counter);                  // expect: 3
  Print(NoResult);                 // expect empty
  Print(Recurse(5));               // expect: 120
end;

// Functions may be used before they are declared.
function Later(n: Integer): string;
begin
  Result := 'later ' + IntToStr(n * 2);
end;

function Twice(const x): Integer;
begin
  Twice := x * 2;
end;

function ByName(x: Integer): Integer;
begin
  ByName := x;                   // assigning the function's name sets its result
  Result := Result + 1;
end;

procedure Swap(var x, y: Integer);
var t: Integer;
begin
  t := x; x := y; y := t;
end;

function WithDefault(a: Integer; b: Integer = 10): Integer;
begin
  Result := a + b;
end;

function NoResult: string;
begin
end;

function Recurse(n: Integer): Integer;
begin
  if n <= 1 then
    Result := 1
  else
    Result := n * Recurse(n - 1);
end;

begin
  Started := 'yes';
end.
this text after the final end is not read
