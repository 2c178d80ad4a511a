program Convert;

{$APPTYPE CONSOLE}

uses
  SysUtils,
  Classes;

{$R *.RES}
begin
  if ParamCount = 0 then
    Halt(1);
  Writeln('ok');
end.
