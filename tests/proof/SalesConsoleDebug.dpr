program Sales;

{$IFDEF DEBUG}{$APPTYPE CONSOLE}{$ENDIF}

uses
  Forms,
  ProofLog;

{$R *.RES}

begin
  Application.Initialize;
  ProofRecord({$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF});
  Application.Run;
end.
