program Sales;

{$IFNDEF SALES_V2}{$DEFINE TRIAL}{$ENDIF}

uses
  Forms,
  ProofLog;

{$R *.RES}

begin
  Application.Initialize;
  {$IFDEF TRIAL} if Application <> nil then begin {$ELSE} try {$ENDIF}
    ProofRecord({$IFDEF SALES_V2}'Sales version 2'{$ELSE}'Sales version 1'{$ENDIF});
  {$IFDEF TRIAL} end; {$ELSE} finally Application.Run; end; {$ENDIF}
  {$IFDEF TRIAL} Application.Run; {$ENDIF}
end.
