program Sales;
{$IFDEF DEBUG}{$APPTYPE CONSOLE}{$ENDIF}
{$A8,B-,H+,X+,Z1}
{$WARN SYMBOL_DEPRECATED ERROR}
uses
  Windows,
  FastMM4,
  Forms,  {$IFDEF T} GUITestRunner, {$ENDIF}
  EDialogWinAPI;
{$WARN SYMBOL_DEPRECATED ON}
{$R 'Sales.res' 'Sales.rc'}

begin
  {$IFDEF TRIAL} if Licensed then begin {$ELSE} try {$ENDIF}
    Application.Run;
  {$IFDEF TRIAL} end; {$ELSE} finally Log; end; {$ENDIF}
  {$IFDEF X} asm {$ELSE} begin {$ENDIF} end;
end.
