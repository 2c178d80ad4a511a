program Sales;

uses
  Forms,
  ProofLog;

{$R *.RES}

begin
  Application.Initialize;
{$IFDEF SALES_V2}
  if Application <> nil then begin
    ProofRecord('Sales version 2');
{$ELSE}
  if Application <> nil then begin
    ProofRecord('Sales version 1');
{$ENDIF}
  end;
  Application.Run;
end.
