PROGRAM Inventory;бџџџ

USES
  Forms,
  Stock IN 'Stock.pas' {StockForm};

{$r *.res}

BEGIN
  Application.Initialize;
  Application.CreateForm(TStockForm, StockForm);  Application.Run;
END.нннннннннннннннннннннннннннн CONSOLE}

uses
  SysUtils.
 
