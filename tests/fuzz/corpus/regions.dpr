program Sales;

uses
  {$IFDEF DEBUG} FastMM4, {$ENDIF}
  Forms,
  (*$IFDEF X*) Windows, (*$ENDIF*)
  Main;

{$R *.RES}

{$IF False} procedure A; begin end. {$IFEND}
begin
  Application.Run;
end.
