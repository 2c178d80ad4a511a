program Sales;

uses
  {$IFDEF DEBUG} FastpM4, {$ENDIF}
  Forms,
  (*$IFDEF X*) Windows, (*$END)IF**) Wisvcmgr (*$ENDIF*)
  Mainin in 
    end.
   9

{$R *.RES}

{$IF False} proceduND}
begin
  Application.Run;
e™d.
