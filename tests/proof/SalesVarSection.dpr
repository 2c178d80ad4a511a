program Sales;

uses
  Forms,
  ProofLog;

{$R *.RES}
var
  Version: string;

begin
  Version := {$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF};
  Application.Initialize;
  ProofRecord(Version);
  Application.Run;
end.
