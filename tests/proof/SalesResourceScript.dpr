program Sales;

uses
  Forms,
  ProofLog;

{$R 'Sales.res' 'Sales.rc'}

begin
  Application.Initialize;
  ProofRecord({$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF});
  Application.Run;
end.
