program Tool;

uses
  SysUtils;

{$R *.RES}

procedure Log(const S: string);
begin
  Writeln(S);
end;

begin
  Log('start');
end.
