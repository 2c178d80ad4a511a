program Sales;

uses // the units
  Forms,
  ProofLog;

{$R *.RES} // the icon and version

begin
  Application.Initialize;
  ProofRecord({$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF});
  Application.Run;
end.
