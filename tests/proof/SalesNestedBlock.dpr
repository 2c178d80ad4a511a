program Sales;

uses
  Forms,
  ProofLog;

{$R *.RES}

begin
  Application.Initialize;
  ProofRecord({$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF});
  if ParamCount = 0 then
begin
  ProofRecord('Sales nested block');
end;
  Application.Run;
end.
