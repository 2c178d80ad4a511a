program Sales;

uses
  Forms,
  ProofLog;

procedure Run;
{$R *.RES}

var
  Version: string;
begin
  Version := {$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF};
  ProofRecord(Version);
end;

begin
  Application.Initialize;
  Run;
  Application.Run;
end.
